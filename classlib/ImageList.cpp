/*
 * Reads pictures written as text and keeps them in a comctl32 image list. ParsePictures turns the
 * text into pixels and transparency flags, MakeBitmaps makes a colour bitmap and a mask of them,
 * and Add copies both into the system's list. That list is made by Handle on first use, with the
 * size and masking set by then. Changing either one destroys it along with its pictures, so they
 * have to be settled before pictures are added.
 */
#include "classlib/ImageList.h"

#include <map>
#include <sstream>

#include "classlib/Application.h"
#include "classlib/FormResource.h"
#include "classlib/GdiScope.h"
#include "classlib/Graphics.h"
#include "classlib/Text.h"

namespace classlib {

namespace {

// A 32-bit bitmap of the picture (transparent pixels black, as the mask drawing needs) and its
// monochrome mask (set where transparent).
struct PictureBitmaps {
  GdiObject<HBITMAP> color;
  GdiObject<HBITMAP> mask;
};

PictureBitmaps MakeBitmaps(const Picture& picture) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  PictureBitmaps b;
  {
    const ClientDC screen(nullptr);
    b.color = GdiObject<HBITMAP>(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  }
  if (!b.color || !bits) throw Exception("Cannot make a picture bitmap");
  // Rows of 32-bit pixels need no padding, so one index serves both the picture and the bitmap.
  auto* pixel = static_cast<DWORD*>(bits);
  // CreateBitmap expects rows of whole 16-bit words: a width of 16 takes 2 bytes, and 17 takes (17
  // + 15) / 16 * 2 = 4.
  const size_t maskStride = static_cast<size_t>((picture.width + 15) / 16) * 2;  // rows of whole words
  std::vector<BYTE> mask(maskStride * static_cast<size_t>(picture.height), 0);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x);
      const COLORREF c = picture.pixels[i];
      if (picture.transparent[i]) {
        pixel[i] = 0;
        // The leftmost pixel is the high bit: x = 10 falls in byte 1 of the row, as 0x80 >> 2 =
        // 0x20.
        mask[static_cast<size_t>(y) * maskStride + static_cast<size_t>(x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
      } else {
        // A COLORREF has red in its low byte and the bitmap has blue there, so the two swap:
        // 0x0000FF for red becomes 0xFF0000.
        pixel[i] = (static_cast<DWORD>(GetRValue(c)) << 16) | (static_cast<DWORD>(GetGValue(c)) << 8) | GetBValue(c);
      }
    }
  }
  // GDI may batch its calls, so they are finished before it uses a bitmap whose memory was written
  // directly.
  GdiFlush();
  b.mask = GdiObject<HBITMAP>(CreateBitmap(picture.width, picture.height, 1, 1, mask.data()));
  if (!b.mask) throw Exception("Cannot make a picture mask");
  return b;
}

}  // namespace

std::vector<Picture> ParsePictures(const std::string& text, const std::string& source) {
  std::vector<Picture> pictures;
  std::map<char, std::pair<bool, COLORREF>> legend;  // transparent, colour
  int width = 0, height = 0, lineNo = 0;
  // Points into the vector, whose growth can move the pictures, so it is set again after each
  // push_back.
  Picture* open = nullptr;
  int rows = 0;
  auto fail = [&](const std::string& message) {
    throw EFormResourceError(source + "(" + std::to_string(lineNo) + "): " + message);
  };
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    ++lineNo;
    const std::string line(TrimAsciiSpace(raw));
    // Until the picture has its rows, a line is taken as pixels before the test for comments. So
    // '#' can be a pixel character, and a blank line inside a picture is an error.
    if (open && rows < height) {
      if (static_cast<int>(line.size()) != width) fail("A row of " + std::to_string(width) + " characters is needed");
      for (char c : line) {
        auto it = legend.find(c);
        if (it == legend.end()) fail(std::string("No colour for the character ") + c);
        // The colour is looked up as the row is read: a character must be defined earlier, and
        // defining it again affects just the rows after that.
        open->transparent.push_back(it->second.first);
        open->pixels.push_back(it->second.second);
      }
      ++rows;
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "size") {
      // Rows are checked against one width and height, so the size is fixed once a picture has
      // begun; before that, a later size line replaces an earlier one.
      if (!pictures.empty()) fail("The size comes before the pictures");
      if (!(words >> width >> height) || width <= 0 || height <= 0 || width > 256 || height > 256)
        fail("size needs a width and a height from 1 to 256");
    } else if (keyword == "colour") {
      std::string character, colour;
      if (!(words >> character >> colour) || character.size() != 1) fail("colour needs a character and a colour");
      if (colour == "none") legend[character[0]] = {true, 0};
      else if (const auto rgb = ParseHashRgb(colour)) legend[character[0]] = {false, *rgb};
      else fail("Not a colour: " + colour);
    } else if (keyword == "image") {
      if (width == 0) fail("The size comes before the pictures");
      // The rest of the line is the title, inner spaces included: "image red dot" gives "red dot".
      std::string title;
      std::getline(words, title);
      pictures.push_back(Picture{std::string(TrimAsciiSpace(title)), width, height, {}, {}});
      open = &pictures.back();
      rows = 0;
    } else {
      fail("Unknown line: " + line);
    }
  }
  // An earlier picture can't be short, since the line after it would have been read as its row;
  // just the end of the text can cut one off.
  if (open && rows < height) fail("The last picture lacks rows");
  return pictures;
}

std::vector<Picture> LoadPictures(const std::string& resourceName) {
  return ParsePictures(LoadTextResource(resourceName), resourceName);
}

ImageList::ImageList() = default;
ImageList::~ImageList() { Release(); }

void ImageList::Release() {
  // The member is cleared as the handle is taken, so a second call finds nothing to destroy.
  if (handle_) ImageList_Destroy(std::exchange(handle_, nullptr));
}

void ImageList::SetSize(int width, int height) {
  if (width <= 0 || height <= 0) throw Exception("An image list needs a positive size");
  if (width == width_ && height == height_) return;
  Release();
  width_ = width;
  height_ = height;
}

void ImageList::SetMasked(bool masked) {
  if (masked == masked_) return;
  Release();
  masked_ = masked;
}

// Gives a usable list or raises, never null. The handle ends with a change of size or masking, so
// callers should ask again instead of keeping it. AllocBy counts at creation and leaves an
// existing list as it is.
HIMAGELIST ImageList::Handle() {
  if (!handle_) {
    Application::InitCommonControls();
    handle_ = ImageList_Create(width_, height_, ILC_COLOR24 | (masked_ ? ILC_MASK : 0), allocBy_, allocBy_);
    if (!handle_) throw Exception("Cannot make the image list " + Name());
  }
  return handle_;
}

// Answers 0 for a list not made yet, without making it.
int ImageList::Count() const { return handle_ ? ImageList_GetImageCount(handle_) : 0; }

int ImageList::Add(const Picture& picture) {
  // ImageList_Add derives the number of images from the bitmap's width, so a 32-pixel picture in a
  // 16-pixel list would go in as two.
  if (picture.width != width_ || picture.height != height_)
    throw Exception("Picture " + picture.title + " is not of the size of " + Name());
  PictureBitmaps bitmaps = MakeBitmaps(picture);
  // The system copies the bitmaps, so ours can be freed on return. Without masking no mask is
  // passed, and transparent pixels stay black.
  const int index = ImageList_Add(Handle(), bitmaps.color.Get(), masked_ ? bitmaps.mask.Get() : nullptr);
  if (index < 0) throw Exception("Cannot add picture " + picture.title + " to " + Name());
  return index;
}

void ImageList::AddPictures(const std::string& resourceName) {
  // The whole resource is parsed before the first Add, so a fault in the text adds nothing; a
  // failing Add keeps the pictures before it.
  for (const Picture& p : LoadPictures(resourceName)) Add(p);
}

void ImageList::Clear() {
  // Index -1 removes all images but keeps the system list and its handle.
  if (handle_) ImageList_Remove(handle_, -1);
}

void ImageList::Draw(HDC dc, int index, int x, int y) {
  // Count is 0 while there is no handle, so this test also keeps a null list from being drawn.
  if (index < 0 || index >= Count()) return;
  ImageList_Draw(handle_, index, dc, x, y, ILD_TRANSPARENT);
}

bool ImageList::SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) {
  // Width and Height arrive one at a time, the other side keeping its value: 24 and 24 go from
  // 16x16 through 24x16 to 24x24. Pictures has to follow them and Masked, since a change empties
  // the list.
  if (name == "Width") SetSize(reader.Integer(value), height_);
  else if (name == "Height") SetSize(width_, reader.Integer(value));
  else if (name == "AllocBy") SetAllocBy(reader.Integer(value));
  else if (name == "Masked") SetMasked(reader.Boolean(value));
  else if (name == "ShareImages") SetShareImages(reader.Boolean(value));
  else if (name == "Pictures") {
    try {
      AddPictures(reader.String(value));
    } catch (const EFormResourceError&) {
      // A fault in the picture text already names its own source and line, so it passes on
      // unchanged; other exceptions are reported through the form's reader.
      throw;
    } catch (const Exception& e) {
      reader.Fail(e.Message());
    }
  } else return Component::SetProperty(name, value, reader);
  return true;
}

}  // namespace classlib
