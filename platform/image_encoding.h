// A grey image as the bytes a terminal draws it from: kitty's graphics
// protocol (the image as PNG, in chunks), sixel, or rows of braille or
// block characters.  Sixel and the characters come from libchafa, the PNG
// from libpng.  Pure: nothing is written anywhere.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal_image.h"

namespace tf::platform {

// The image as a PNG file's bytes: eight-bit grey, compressed for speed.
std::string pngBytes(const GreyImage& image);

// RFC 4648 base64.
std::string base64(std::string_view bytes);

// The kitty graphics commands that put the image, as image id, over cols x
// rows cells from the cursor (the image scaled to them), the cursor left
// where it was; the PNG goes in chunks of at most 4096 base64 bytes, as the
// protocol asks.  Quiet: the terminal sends no reply.
std::string kittyImage(const GreyImage& image, int cols, int rows, int id);
// The command that deletes image id and its placements, freeing its data.
std::string kittyDelete(int id);

// The image in sixel, from the cursor: drawn at its own size, which should
// be whole cells (cellWidth x cellHeight pixels each) so the picture ends
// on a cell's edge.
std::string sixelImage(const GreyImage& image, int cols, int rows, int cellWidth, int cellHeight);
// The same in bands of whole cell rows, each a sixel image of its own after
// moveTo(the band's first row, from 0): libchafa's canvas for one image
// holds several times its pixels, so a window-sized picture in one piece
// would take tens of megabytes.  A band is about 384 pixels high, a
// multiple of six (a sixel row) where the cell height allows.
std::string sixelImageInBands(const GreyImage& image, int cols, int rows, int cellWidth, int cellHeight,
                              const std::function<std::string(int row)>& moveTo);

// The image as cols x rows characters, one UTF-8 string a row: ink is the
// character's foreground, paper its background, so the rows are shown in
// dark on light.
std::vector<std::string> characterRows(const GreyImage& image, int cols, int rows, bool braille);

}  // namespace tf::platform
