// The interface of mpegdll.dll, the MPEG audio decoder library, as both the library and the
// music player see it: nineteen functions exported by undecorated name with the standard Windows
// calling convention, their argument types, the stream callbacks, the error codes and their texts.
//
// Units: positions, lengths, StartPos and EndPos are milliseconds from the start of the stream.
// Booleans are one byte (0 false, anything else true). Integers are 32-bit.
//
// One stream is open at a time per process. Play and Restart return at once; the library plays
// on a thread of its own and, when the stream has been decoded to EndPos (0: its end) once and
// all of it handed to the output, sets the byte whose address Play was given to 1. The wave-out
// device then still plays up to about four seconds of it: a Restart in that time follows on after
// them without a gap on the same open device (the way to loop music seamlessly), while Stop, Seek
// and Close drop them. The caller reads that byte from another thread, so the library writes it
// atomically.
#pragma once

#include <windows.h>

#include <cstdint>

namespace mpegdll {

// Error codes answered by LastError (of the call made last; 0 = that call succeeded).
enum ErrorCode : std::int32_t {
  errNone = 0,
  errInternal = 1,       // the decoder failed, or there is no memory
  errIncorrectMode = 2,  // the call does not fit the player's state (e.g. Play before Open)
  errInputStream = 3,    // the stream cannot be opened, read or decoded
  errNonSeekable = 4,    // a seek on a stream that cannot seek
  errOutputDevice = 5,   // the wave-out device or the PCM file failed
};

// The texts of the codes above, indexed by code. Code 0 never comes from LastError: the player
// uses that place for a library that is not loaded.
inline constexpr const char* kErrorMessages[] = {
    "MPEG library not loaded", "Internal decoder error",       "Incorrect mode",
    "Input stream error",      "Input stream is non-seekable", "Output device failure",
};
inline constexpr std::int32_t kLastKnownError = errOutputDevice;

// Open's mode argument.
enum OpenMode : std::int32_t { modeFile = 0, modeStream = 1 };
// SetOutputDevice's device argument.
enum DeviceValue : std::int32_t { deviceWaveMapper = 0, devicePcmFile = 2 };
// GetPlayerMode's answer.
enum PlayerMode : std::int32_t {
  pmClosed = 0,   // no stream open
  pmStopped = 1,  // open, not playing
  pmPlaying = 2,
  pmPaused = 3,
  pmEnded = 4,  // decoded to its end (its last seconds may still sound); Restart plays it again
};

// Buffers the caller hands over: a stream name of at most 511 characters and an output file
// name of at most 259, each zero-terminated.
inline constexpr std::size_t kStreamNameSize = 512;
inline constexpr std::size_t kOutFilenameSize = 260;

// Stream callbacks for Open in stream mode. Each takes the caller's context (given to Open)
// first, then the stream's own handle that the open callback returned. They may be called on the
// library's thread. Booleans are written as one byte.
using OpenStreamProc = void(WINAPI*)(void* context, std::uint8_t* nonSeekable, void** stream);
using CloseStreamProc = void(WINAPI*)(void* context, void* stream);
using RestartStreamProc = void(WINAPI*)(void* context, void* stream, std::uint8_t* res);
using ReadStreamProc = void(WINAPI*)(void* context, void* stream, void* buffer, std::int32_t count,
                                     std::int32_t* countRead, std::uint8_t* res);
// moveMethod: 0 from the start, 1 from the current position, 2 from the end; res: the new
// position, or -1 on failure.
using SeekStreamProc = void(WINAPI*)(void* context, void* stream, std::int32_t numBytes,
                                     std::int32_t moveMethod, std::int32_t* res);
// res: the size in bytes, or -1 when unknown.
using GetStreamSizeProc = void(WINAPI*)(void* context, void* stream, std::int32_t* res);

// The exports. Every one sets LastError; none raises or ends the process.
using InitProc = BOOL(WINAPI*)();    // true = ready (the low byte counts)
using DeinitProc = void(WINAPI*)();  // closes what is open
// name: in file mode, the file to play (ANSI); ignored in stream mode. The six callbacks and
// context: stream mode only (null in file mode). Closes a stream already open.
using OpenProc = void(WINAPI*)(const char* name, std::int32_t mode, OpenStreamProc openStream,
                               CloseStreamProc closeStream, RestartStreamProc restartStream,
                               ReadStreamProc readStream, SeekStreamProc seekStream,
                               GetStreamSizeProc getStreamSize, void* context);
// value 0 pauses, 1 resumes.
using PauseProc = void(WINAPI*)(std::int32_t value);
// Plays the open stream again from StartPos; clears the ended state. After the end, it follows
// on after what the device still plays; otherwise it drops that first. A paused stream goes back
// to StartPos and stays paused until it is resumed.
using RestartProc = void(WINAPI*)();
// Stops playing; the stream stays open and plays from StartPos on the next Play.
using StopProc = void(WINAPI*)();
// A Win32 thread priority value for the playing thread, used from the next Play on (and at
// once while playing).
using SetPriorityProc = void(WINAPI*)(std::int32_t priority);
// device: a DeviceValue; fileName: the PCM file for devicePcmFile (raw little-endian 16-bit
// samples, channels interleaved), read up to kOutFilenameSize bytes. Used from the next Play.
using SetOutputDeviceProc = void(WINAPI*)(std::int32_t device, const char* fileName);
// Starts playing from startPos to endPos (0: the end), wherever an earlier Seek moved the
// stream; 0 = started.
using PlayProc = std::int32_t(WINAPI*)(std::int32_t startPos, std::int32_t endPos,
                                       std::uint8_t* ended);
using CloseProc = void(WINAPI*)();
using GetFrequencyProc = std::int32_t(WINAPI*)();   // sampling rate in Hz
using GetBitrateProc = std::int32_t(WINAPI*)();     // kbit/s of the current frame
using GetLayerProc = std::int32_t(WINAPI*)();       // 1 to 3
using GetPlayerModeProc = std::int32_t(WINAPI*)();  // a PlayerMode
using GetCurrentPosProc = std::int32_t(WINAPI*)();  // ms
using GetLengthProc = std::int32_t(WINAPI*)();      // ms
// An ended stream reads as stopped again.
using ResetPlayerModeProc = void(WINAPI*)();
// Moves the play position to ms.
using SeekProc = void(WINAPI*)(std::int32_t position);
using LastErrorProc = std::int32_t(WINAPI*)();

}  // namespace mpegdll
