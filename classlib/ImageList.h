// Image lists: small pictures of one size with a transparency mask, drawn by comctl32, and the
// text form their pictures are kept in as resources.
//
// A picture resource, line by line ('#' starts a comment line):
//
//   size 16 16                 width and height of every picture
//   colour . none              a character of the pictures and its colour; none: transparent
//   colour r #ff0000
//   image red dot              a picture and its title, followed by one row of characters
//   ....rrrr....               per pixel row
//
// Pictures are numbered in the order they stand, from 0.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "classlib/Component.h"

namespace classlib {

struct Picture {
  std::string title;
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;  // row by row from the top
  std::vector<bool> transparent;
};

// Reads a picture resource's text; EFormResourceError names the line of a fault.
std::vector<Picture> ParsePictures(const std::string& text, const std::string& source);
std::vector<Picture> LoadPictures(const std::string& resourceName);

class ImageList : public Component {
 public:
  ImageList();
  ~ImageList() override;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // A new size empties the list.
  void SetSize(int width, int height);
  int AllocBy() const { return allocBy_; }
  void SetAllocBy(int count) { allocBy_ = count > 0 ? count : 4; }
  bool Masked() const { return masked_; }
  void SetMasked(bool masked);
  // Whether others share the list's handle. The list frees its handle when it goes in any
  // case: nothing outside the library holds it.
  bool ShareImages() const { return shareImages_; }
  void SetShareImages(bool share) { shareImages_ = share; }

  // The system's image list, made on first use with the list's size.
  HIMAGELIST Handle();
  int Count() const;
  // Adds a picture of the list's size; answers its number.
  int Add(const Picture& picture);
  void AddPictures(const std::string& resourceName);
  void Clear();
  void Draw(HDC dc, int index, int x, int y);

  bool SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) override;

 private:
  void Release();

  int width_ = 16;
  int height_ = 16;
  int allocBy_ = 4;
  bool masked_ = true;
  bool shareImages_ = false;
  HIMAGELIST handle_ = nullptr;
};

}  // namespace classlib
