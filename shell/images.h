// The program's pictures: the frame's icon, the tool-bar images and the about box's picture.
// The program names them as it always has ("Persona.JPG"); the files themselves are small
// pictures drawn here and written beside the program's working folder (images/).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

// The file that stands for a picture the program names ("Persona.JPG" -> "persona.xpm"); a name
// that is not one of the program's pictures comes back as it is.
std::string programImage(std::string_view programName);

// The names of the picture files programImage() gives.
std::vector<std::string> programImageFiles();

// Writes every picture file into `posixFolder` (made when missing). False when one cannot be written.
bool writeProgramImages(const std::string& posixFolder);

// The text of one picture file (XPM), or "" for a name that is none of them.
std::string programImageText(std::string_view file);

// One picture file's pixels, 0xAARRGGBB row by row (alpha 0 is transparent); false when it is none.
bool programImagePixels(std::string_view file, int& width, int& height, std::vector<std::uint32_t>& argb);

}  // namespace tq
