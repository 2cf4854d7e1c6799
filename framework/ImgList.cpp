// Image lists over the system's image list.
#include "framework/ImgList.h"

#include <algorithm>

#include "framework/Controls.h"
#include "framework/Properties.h"

IMPLEMENT_CLASS(TImageList)

TImageList::TImageList(TComponent* owner) : TComponent(owner) {
  // The list starts at the default 16 x 16 with 24-bit colour and a mask, room for 4 pictures, and
  // grows by 4 at a time.
  handle_ = ImageList_Create(width_, height_, ILC_COLOR24 | ILC_MASK, 4, 4);
  if (handle_ == nullptr) throw EOutOfResources("Cannot create an image list");
}

TImageList::~TImageList() { ImageList_Destroy(handle_); }

void TImageList::DescribeClass(TClassBuilder<TImageList>& c) {
  c.Property("Width", &TImageList::Width, &TImageList::SetWidth);
  c.Property("Height", &TImageList::Height, &TImageList::SetHeight);
}

void TImageList::SetWidth(std::int32_t width) {
  width_ = std::max(width, 1);
  Resize();
}

void TImageList::SetHeight(std::int32_t height) {
  height_ = std::max(height, 1);
  Resize();
}

// Win32 empties an image list when its icon size is set, so each new size leaves Count at 0.
void TImageList::Resize() { ImageList_SetIconSize(handle_, width_, height_); }

int TImageList::Count() const { return ImageList_GetImageCount(handle_); }

// An index of -1 makes ImageList_Remove take every picture.
void TImageList::Clear() { ImageList_Remove(handle_, -1); }

int TImageList::AddMasked(TCanvas& source, const TRect& rect, TColor maskColor) {
  // Width and height are at least 1, so the modulo is defined. With a 16 x 16 list, a 48 x 16 rect
  // passes as three pictures, while a 40 x 16 rect throws.
  if (rect.IsEmpty() || rect.Height() != height_ || rect.Width() % width_ != 0) {
    throw EInvalidOperation(Format("A picture of %d x %d is not a row of %d x %d images",
                                   {std::int64_t{rect.Width()}, std::int64_t{rect.Height()},
                                    std::int64_t{width_}, std::int64_t{height_}}));
  }
  // The system's list copies from a bitmap selected into no device context: the pixels
  // go through one of our own first.
  HDC screen = GetDC(nullptr);
  HBITMAP copy = screen ? CreateCompatibleBitmap(screen, rect.Width(), rect.Height()) : nullptr;
  HDC memory = screen ? CreateCompatibleDC(screen) : nullptr;
  // The screen DC serves only as the model for both objects and is released at once.
  if (screen) ReleaseDC(nullptr, screen);
  if (copy == nullptr || memory == nullptr) {
    if (copy) DeleteObject(copy);
    if (memory) DeleteDC(memory);
    throw EOutOfResources("Cannot copy a picture into an image list");
  }
  HGDIOBJ old = SelectObject(memory, copy);
  BitBlt(memory, 0, 0, rect.Width(), rect.Height(), source.Handle(), rect.Left, rect.Top, SRCCOPY);
  // Putting back the old bitmap leaves copy selected nowhere, as ImageList_AddMasked needs.
  SelectObject(memory, old);
  DeleteDC(memory);
  // The list cuts the bitmap into Width-wide pictures and keeps its own pixels, so copy is deleted
  // after. It answers -1 on failure.
  int index = ImageList_AddMasked(handle_, copy, ColorToRGB(maskColor));
  DeleteObject(copy);
  if (index < 0) throw EOutOfResources("Cannot add a picture to an image list");
  return index;
}
