// What the uninstaller tells the user, word for word.
#pragma once

// Started without the product's name.
inline constexpr char kRemoveFromControlPanel[] =
    "Please remove this software from the Add/Remove Programs from the Control Panel";
// A name that cannot name one product's record; %s is the name.
inline constexpr char kInvalidProductName[] =
    "The product name \"%s\" is not valid. Nothing was removed.";
// The record is not there; %s is the product name.
inline constexpr char kNoUninstallRecord[] =
    "There is no uninstall information for %s. Nothing was removed.";
// A shared file's count has run out; %s is its path.
inline constexpr char kConfirmSharedFileDelete[] =
    "Uninstall has determined that the file %s is no longer used by an application. Is it o.k. "
    "to delete it?";
inline constexpr char kRegistryKeysFailed[] =
    "Some or all of the registry keys could not could not be removed";
// Follows the product name.
inline constexpr char kFinishedRemoving[] = " has finished removing itself";
