// The standard 16-colour palette: entries 0-7 and 12-19 of the system's default
// 20-entry palette, in the order the colour grid shows them and the settings store
// their index. Each colour with the name a screen reader gives its cell.
#pragma once

#include <array>

namespace avisora {

struct PaletteColor {
    int r, g, b;
    const char *name; // UTF-8
};

inline constexpr std::array<PaletteColor, 16> kPalette{{
    {0, 0, 0, "Preto"},
    {128, 0, 0, "Marrom"},
    {0, 128, 0, "Verde"},
    {128, 128, 0, "Oliva"},
    {0, 0, 128, "Azul-marinho"},
    {128, 0, 128, "Roxo"},
    {0, 128, 128, "Azul-petróleo"},
    {192, 192, 192, "Prata"},
    {128, 128, 128, "Cinza"},
    {255, 0, 0, "Vermelho"},
    {0, 255, 0, "Verde-limão"},
    {255, 255, 0, "Amarelo"},
    {0, 0, 255, "Azul"},
    {255, 0, 255, "Fúcsia"},
    {0, 255, 255, "Água"},
    {255, 255, 255, "Branco"},
}};

inline constexpr bool isPaletteIndex(int index) { return index >= 0 && index < int(kPalette.size()); }

} // namespace avisora
