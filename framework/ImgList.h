// Image lists: equally sized pictures kept by the system's image list, shown by list and
// tree views beside their items.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "framework/Component.h"
#include "framework/Geometry.h"
#include "framework/Graphics.h"

// Pictures of Width x Height (16 x 16 by default) with a mask, over one system image list
// that lives as long as the object, so views that show it keep a valid handle.
class TImageList : public TComponent {
  DECLARE_CLASS(TImageList, TComponent)

  explicit TImageList(TComponent* owner);
  ~TImageList() override;
  // Publishes Width and Height.
  static void DescribeClass(TClassBuilder<TImageList>& c);

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  // A new size empties the list: the pictures it holds no longer fit. Sizes below 1 count as 1.
  void SetWidth(std::int32_t width);
  void SetHeight(std::int32_t height);

  int Count() const;
  // Adds the pictures in rect of source: one for each Width of it (a strip of pictures
  // adds them all). Pixels of maskColor stay transparent. Returns the index of the first
  // added; raises EInvalidOperation when rect is not a whole number of pictures, and
  // EOutOfResources when the system refuses the memory.
  int AddMasked(TCanvas& source, const TRect& rect, TColor maskColor);
  void Clear();

  HIMAGELIST Handle() const { return handle_; }

 private:
  void Resize();

  std::int32_t width_ = 16;
  std::int32_t height_ = 16;
  HIMAGELIST handle_ = nullptr;
};
