// The program's pictures: every name the screens give stands for one of our own pictures.
#include "shell/images.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tq {
namespace {

TEST(ProgramImages, EveryNameTheScreensUseIsAPictureThatReads) {
  const char* const names[] = {"clock.ico", "Persona.JPG", "tarjetas.JPG", "RepRes.JPG", "Resumen.JPG",
                               "Clientes.ICO", "att.GIF", "salida.JPG", "splash.JPG", "tarjeta.ICO",
                               "horario_icon.GIF", "users_att.gif", "OBDC_icon.gif", "Corto.JPG", "Miravel.jpg",
                               "Exit.ico", "Check.ico", "Cancel.ico", "Printer.ico", "Importa.ico",
                               "Exporta.ico"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string file = programImage(name);
    EXPECT_NE(file, name) << "not one of the program's pictures";
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(programImagePixels(file, w, h, px));
    std::size_t drawn = 0;
    for (std::uint32_t p : px) drawn += p != 0;
    EXPECT_GT(drawn, px.size() / 20) << "a picture with almost nothing drawn";
  }
  // A name of no picture comes back as it is; a file two names share is written once.
  EXPECT_EQ(programImage("nothing.ico"), "nothing.ico");
  std::vector<std::string> files = programImageFiles();
  for (std::size_t i = 0; i < files.size(); ++i)
    for (std::size_t j = i + 1; j < files.size(); ++j) EXPECT_NE(files[i], files[j]);
}

}  // namespace
}  // namespace tq
