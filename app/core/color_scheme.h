#pragma once
#include <QColor>
#include <QtGlobal>

namespace core {

// Tonal palettes in the HCT colour space (CAM16 hue and chroma, CIE L* as tone), as Material 3
// defines them: a palette keeps a hue and a chroma and gives the colour of any tone 0..100.
class Hct
{
public:
    static Hct fromRgb(QRgb rgb);
    // The sRGB colour closest to the wanted hue and chroma at exactly this tone (L*); the chroma
    // is reduced where sRGB cannot reach it.
    static QRgb toRgb(double hue, double chroma, double tone);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }

private:
    double m_hue = 0;
    double m_chroma = 0;
    double m_tone = 0;
};

// CIE L* of an sRGB colour (0 black .. 100 white).
double lstarFromRgb(QRgb rgb);

struct TonalPalette
{
    double hue = 0;
    double chroma = 0;
    QColor tone(int tone) const;
};

// A Material 3 colour scheme generated from a seed colour: primary (seed hue, chroma at least 48),
// secondary (chroma 16), tertiary (hue + 60, chroma 24), neutral (chroma 4), neutral variant
// (chroma 8) and error (hue 25, chroma 84) palettes; light roles take tones 40/100/90/10 and the
// surfaces 99/10, dark roles 80/20/30/90 and the surfaces 10/90.
struct ColorScheme
{
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor background, onBackground, surface, onSurface;
    QColor surfaceVariant, onSurfaceVariant, outline, outlineVariant;
    QColor shadow, scrim, inverseSurface, inverseOnSurface, inversePrimary;
    bool dark = false;

    static ColorScheme fromSeed(QRgb seed, bool dark);
    // The colours a fraction t (0..1) of the way from a to b, channel by channel.
    static ColorScheme lerp(const ColorScheme &a, const ColorScheme &b, double t);
    bool operator==(const ColorScheme &other) const;
};

} // namespace core
