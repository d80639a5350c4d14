/*
 * Generates a whole light or dark colour scheme from one seed colour, and blends and compares
 * schemes. fromSeed() takes the seed's hue and chroma through Cam16::fromRgb() and builds palettes
 * from them; each palette tone then goes through Hct::toRgb(), which turns candidates into sRGB
 * with viewed() and measures the clipped result back. Both directions share one ViewingConditions
 * object and mirror each other's formulas, so a change to one needs the matching change in its
 * inverse.
 */
#include "core/color_scheme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

// HCT after Material's colour utilities: hue and chroma come from CAM16 under the standard
// viewing conditions (D65 white, 50 L* grey background, average surround), tone is CIE L*.
// Turning a wanted (hue, chroma, tone) into sRGB searches CAM16 lightness J for the tone and,
// when the colour lies outside sRGB, lowers the chroma by bisection until it fits.
namespace core {
namespace {

using Vec3 = std::array<double, 3>;
constexpr double pi = std::numbers::pi;

// Undoes the sRGB transfer curve: a channel of 0..255 becomes linear light on a 0..100 scale, so
// 255 gives 100.
double linearized(int component)
{
    const double normalized = component / 255.0;
    return 100.0 * (normalized <= 0.040449936 ? normalized / 12.92 : std::pow((normalized + 0.055) / 1.055, 2.4));
}

// The inverse of linearized(), rounded to 8 bits. A negative input takes the straight branch, so
// pow() never sees it, and the clamp then makes it 0; this is where colours outside sRGB get
// clipped.
int delinearized(double component)
{
    const double normalized = component / 100.0;
    const double value = normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return std::clamp(int(std::lround(value * 255.0)), 0, 255);
}

// The cube-root curve and the straight line near black meet at epsilon: kappa * epsilon is 8, so
// L* values up to 8 lie on the line.
constexpr double epsilon = 216.0 / 24389.0;
constexpr double kappa = 24389.0 / 27.0;

double labF(double t)
{
    return t > epsilon ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

// The inverse of the L* formula in lstarFromRgb(). L* 50 gives ft = 66 / 116 = 0.569, whose cube
// is 0.184, so Y is about 18.4.
double yFromLstar(double lstar)
{
    const double ft = (lstar + 16.0) / 116.0;
    const double ft3 = ft * ft * ft;
    return 100.0 * (ft3 > epsilon ? ft3 : lstar / kappa);
}

// The Y row adds up to 1, so a grey's Y equals its linear channel value; rgbFromLstar() relies on
// that.
Vec3 xyzFromRgb(QRgb rgb)
{
    const double r = linearized(qRed(rgb)), g = linearized(qGreen(rgb)), b = linearized(qBlue(rgb));
    return {0.41233895 * r + 0.35762064 * g + 0.18051042 * b, 0.2126 * r + 0.7152 * g + 0.0722 * b,
            0.01932141 * r + 0.11916382 * g + 0.95034478 * b};
}

// Channels outside 0..100 are clipped one by one, which can shift hue and tone. findByLightness()
// therefore measures the result again.
QRgb rgbFromXyz(const Vec3 &xyz)
{
    const double r = 3.2413774792388685 * xyz[0] - 1.5376652402851851 * xyz[1] - 0.49885366846268053 * xyz[2];
    const double g = -0.9691452513005321 * xyz[0] + 1.8758853451067872 * xyz[1] + 0.04156585616912061 * xyz[2];
    const double b = 0.05562093689691305 * xyz[0] - 0.20395524564742123 * xyz[1] + 1.0571799111220335 * xyz[2];
    return qRgb(delinearized(r), delinearized(g), delinearized(b));
}

QRgb rgbFromLstar(double lstar)
{
    const int grey = delinearized(yFromLstar(lstar));
    return qRgb(grey, grey, grey);
}

// The standard viewing conditions, computed once.
struct ViewingConditions
{
    double n, aw, nbb, ncb, c, nc, fl, flRoot, z;
    Vec3 rgbD;

    // Built on the first call and constant afterwards; the language makes the initialization of a
    // local static thread-safe.
    static const ViewingConditions &standard()
    {
        static const ViewingConditions conditions = make();
        return conditions;
    }

private:
    static ViewingConditions make()
    {
        const Vec3 white{95.047, 100.0, 108.883};
        const double adaptingLuminance = (200.0 / pi) * yFromLstar(50.0) / 100.0;
        const double backgroundLstar = 50.0;
        const double surround = 2.0;
        ViewingConditions v{};
        const double rW = white[0] * 0.401288 + white[1] * 0.650173 + white[2] * -0.051461;
        const double gW = white[0] * -0.250268 + white[1] * 1.204414 + white[2] * 0.045854;
        const double bW = white[0] * -0.002079 + white[1] * 0.048952 + white[2] * 0.953127;
        // With surround 2.0, f is 1.0, which gives c = 0.69 and nc = 1.0.
        const double f = 0.8 + surround / 10.0;
        v.c = f >= 0.9 ? 0.59 + (0.69 - 0.59) * ((f - 0.9) * 10.0) : 0.525 + (0.59 - 0.525) * ((f - 0.8) * 10.0);
        // The degree of adaptation to the white point, between 0 (none) and 1 (full). The adapting
        // luminance is about 11.7 here, so d comes to about 0.85.
        double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
        d = std::clamp(d, 0.0, 1.0);
        v.nc = f;
        v.rgbD = {d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d, d * (100.0 / bW) + 1.0 - d};
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4F = 1.0 - k4;
        v.fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
        v.flRoot = std::pow(v.fl, 0.25);
        v.n = yFromLstar(backgroundLstar) / white[1];
        v.z = 1.48 + std::sqrt(v.n);
        v.nbb = 0.725 / std::pow(v.n, 0.2);
        v.ncb = v.nbb;
        const Vec3 wD{v.rgbD[0] * rW, v.rgbD[1] * gW, v.rgbD[2] * bW};
        Vec3 rgbA{};
        for (int i = 0; i < 3; ++i) {
            // The same compression as in fromRgb(), applied to white. Both must stay alike, so
            // that white's own response equals aw and its J comes out as 100.
            const double factor = std::pow(v.fl * wD[i] / 100.0, 0.42);
            rgbA[i] = 400.0 * factor / (factor + 27.13);
        }
        v.aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * v.nbb;
        return v;
    }
};

// A colour in CAM16: lightness J, chroma C, hue h, and its CAM16-UCS coordinates.
struct Cam16
{
    double hue = 0, chroma = 0, j = 0;
    double jstar = 0, astar = 0, bstar = 0;

    // Cam16 values are filled in here, fromRgb() included, so the UCS coordinates used by
    // distance() always match J, chroma and hue. The hue is in degrees; a J of 50 becomes a jstar
    // of 85 / 1.35, about 63, while 0 and 100 stay put.
    static Cam16 fromJch(double j, double chroma, double hue)
    {
        const ViewingConditions &v = ViewingConditions::standard();
        Cam16 cam;
        cam.j = j;
        cam.chroma = chroma;
        cam.hue = hue;
        const double m = chroma * v.flRoot;
        const double hueRadians = hue * pi / 180.0;
        cam.jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
        const double mstar = 1.0 / 0.0228 * std::log1p(0.0228 * m);
        cam.astar = mstar * std::cos(hueRadians);
        cam.bstar = mstar * std::sin(hueRadians);
        return cam;
    }

    static Cam16 fromRgb(QRgb rgb)
    {
        const ViewingConditions &v = ViewingConditions::standard();
        const Vec3 xyz = xyzFromRgb(rgb);
        const double rC = 0.401288 * xyz[0] + 0.650173 * xyz[1] - 0.051461 * xyz[2];
        const double gC = -0.250268 * xyz[0] + 1.204414 * xyz[1] + 0.045854 * xyz[2];
        const double bC = -0.002079 * xyz[0] + 0.048952 * xyz[1] + 0.953127 * xyz[2];
        const Vec3 rgbD{v.rgbD[0] * rC, v.rgbD[1] * gC, v.rgbD[2] * bC};
        Vec3 rgbA{};
        for (int i = 0; i < 3; ++i) {
            // A cone response can be negative, and pow() of a negative base with a fractional
            // exponent is NaN; the magnitude is compressed and the sign put back after it.
            const double af = std::pow(v.fl * std::abs(rgbD[i]) / 100.0, 0.42);
            rgbA[i] = std::copysign(1.0, rgbD[i]) * 400.0 * af / (af + 27.13);
        }
        const double a = (11.0 * rgbA[0] - 12.0 * rgbA[1] + rgbA[2]) / 11.0;
        const double b = (rgbA[0] + rgbA[1] - 2.0 * rgbA[2]) / 9.0;
        const double u = (20.0 * rgbA[0] + 20.0 * rgbA[1] + 21.0 * rgbA[2]) / 20.0;
        const double p2 = (40.0 * rgbA[0] + 20.0 * rgbA[1] + rgbA[2]) / 20.0;
        double hue = std::atan2(b, a) * 180.0 / pi;
        // atan2 answers in -180..180 degrees; the hue is kept in 0..360, so -30 becomes 330.
        if (hue < 0)
            hue += 360.0;
        else if (hue >= 360.0)
            hue -= 360.0;
        const double ac = p2 * v.nbb;
        const double j = 100.0 * std::pow(ac / v.aw, v.c * v.z);
        // Adding 360 degrees does not change the cosine, which is why viewed() can use the hue
        // directly and still get the same eHue.
        const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
        const double eHue = 0.25 * (std::cos(huePrime * pi / 180.0 + 2.0) + 3.8);
        const double p1 = 50000.0 / 13.0 * eHue * v.nc * v.ncb;
        const double t = p1 * std::hypot(a, b) / (u + 0.305);
        const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, v.n), 0.73);
        const double chroma = alpha * std::sqrt(j / 100.0);
        return fromJch(j, chroma, hue);
    }

    // The sRGB colour of this CAM16 colour, each channel clipped to sRGB.
    QRgb viewed() const
    {
        const ViewingConditions &v = ViewingConditions::standard();
        // Black or a colour without chroma gets alpha 0, which avoids dividing by zero and leaves
        // a and b at 0, a neutral grey.
        const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
        const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, v.n), 0.73), 1.0 / 0.9);
        const double hueRadians = hue * pi / 180.0;
        const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
        const double ac = v.aw * std::pow(j / 100.0, 1.0 / v.c / v.z);
        const double p1 = eHue * (50000.0 / 13.0) * v.nc * v.ncb;
        const double p2 = ac / v.nbb;
        const double hSin = std::sin(hueRadians), hCos = std::cos(hueRadians);
        // Solves the chroma equation of fromRgb() for the length of the (a, b) vector, given its
        // direction from the hue.
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos, b = gamma * hSin;
        const Vec3 rgbA{(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0, (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                        (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
        Vec3 rgbF{};
        for (int i = 0; i < 3; ++i) {
            // Undoes the compression. A response above 400 makes the quotient negative, and the
            // max() turns it into 0 before the fractional power.
            const double base = std::max(0.0, 27.13 * std::abs(rgbA[i]) / (400.0 - std::abs(rgbA[i])));
            const double cone = std::copysign(1.0, rgbA[i]) * (100.0 / v.fl) * std::pow(base, 1.0 / 0.42);
            rgbF[i] = cone / v.rgbD[i];
        }
        return rgbFromXyz({1.86206786 * rgbF[0] - 1.01125463 * rgbF[1] + 0.14918677 * rgbF[2],
                           0.38752654 * rgbF[0] + 0.62144744 * rgbF[1] - 0.00897398 * rgbF[2],
                           -0.01584150 * rgbF[0] - 0.03412294 * rgbF[1] + 1.04996444 * rgbF[2]});
    }

    // Perceptual distance in CAM16-UCS.
    double distance(const Cam16 &other) const
    {
        const double d = std::sqrt(std::pow(jstar - other.jstar, 2) + std::pow(astar - other.astar, 2)
                                   + std::pow(bstar - other.bstar, 2));
        return 1.41 * std::pow(d, 0.63);
    }
};

// A colour of this hue and chroma whose L* is within 0.2 of lstar, searching CAM16 lightness;
// none when sRGB has no such colour close enough to the hue and chroma.
std::optional<Cam16> findByLightness(double hue, double chroma, double lstar)
{
    // Bisects J, relying on L* rising with it. The range of 100 is halved until it is at most 0.01
    // wide, which takes no more than 14 steps.
    double low = 0.0, high = 100.0;
    double bestDeltaL = 1000.0, bestDeltaE = 1000.0;
    std::optional<Cam16> best;
    while (std::abs(low - high) > 0.01) {
        const double mid = low + (high - low) / 2.0;
        const QRgb clipped = Cam16::fromJch(mid, chroma, hue).viewed();
        // Measured on the clipped 8-bit colour, not on the requested one, as clipping and rounding
        // move the tone.
        const double clippedLstar = lstarFromRgb(clipped);
        const double deltaL = std::abs(lstar - clippedLstar);
        if (deltaL < 0.2) {
            const Cam16 camClipped = Cam16::fromRgb(clipped);
            // Both sides use the clipped colour's own J and chroma, so the distance shows only how
            // far clipping has turned the hue.
            const double deltaE = camClipped.distance(Cam16::fromJch(camClipped.j, camClipped.chroma, hue));
            if (deltaE <= 1.0 && deltaE <= bestDeltaE) {
                bestDeltaL = deltaL;
                bestDeltaE = deltaE;
                best = camClipped;
            }
        }
        // An exact match cannot be improved, so the search stops early.
        if (bestDeltaL == 0.0 && bestDeltaE == 0.0)
            break;
        if (clippedLstar < lstar)
            low = mid;
        else
            high = mid;
    }
    return best;
}

// fmod keeps the sign of its input, so a negative result needs one more turn: 390 becomes 30 and
// -30 becomes 330.
double sanitizedHue(double hue)
{
    hue = std::fmod(hue, 360.0);
    return hue < 0 ? hue + 360.0 : hue;
}

} // namespace

// Uses only Y, relative to a white of 100: black gives 116 * 16 / 116 - 16 = 0 and white gives 116
// - 16 = 100.
double lstarFromRgb(QRgb rgb)
{
    return 116.0 * labF(xyzFromRgb(rgb)[1] / 100.0) - 16.0;
}

Hct Hct::fromRgb(QRgb rgb)
{
    const Cam16 cam = Cam16::fromRgb(rgb);
    Hct hct;
    hct.m_hue = cam.hue;
    hct.m_chroma = cam.chroma;
    hct.m_tone = lstarFromRgb(rgb);
    return hct;
}

QRgb Hct::toRgb(double hue, double chroma, double tone)
{
    // At these tones the result is black, white or close to it, and below chroma 1 it is
    // practically grey, so the search is skipped and the hue ignored.
    if (chroma < 1.0 || std::round(tone) <= 0.0 || std::round(tone) >= 100.0)
        return rgbFromLstar(tone);
    hue = sanitizedHue(hue);
    // The full chroma first; else bisect between grey (always reachable) and it.
    if (std::optional<Cam16> exact = findByLightness(hue, chroma, tone))
        return exact->viewed();
    // low is the highest chroma found to fit, or 0, and high the lowest known to fail. From chroma
    // 48 the gap halves seven times, to 0.375, and the loop ends.
    double low = 0.0, high = chroma, mid = chroma / 2.0;
    std::optional<Cam16> answer;
    while (std::abs(low - high) >= 0.4) {
        if (std::optional<Cam16> possible = findByLightness(hue, mid, tone)) {
            // Each chroma that fits is higher than the one before, so the latest answer is the
            // most colourful.
            answer = possible;
            low = mid;
        } else {
            high = mid;
        }
        mid = low + (high - low) / 2.0;
    }
    // If no chroma tried could be reached, the grey of the same tone keeps the lightness right.
    return answer ? answer->viewed() : rgbFromLstar(tone);
}

QColor TonalPalette::tone(int tone) const
{
    return QColor::fromRgb(Hct::toRgb(hue, chroma, tone));
}

ColorScheme ColorScheme::fromSeed(QRgb seed, bool dark)
{
    // The seed's tone is not used: the roles set their own tones. A dull seed of chroma 20 is
    // raised to 48 for primary, while one of 70 keeps its 70.
    const Hct hct = Hct::fromRgb(seed);
    const TonalPalette primary{hct.hue(), std::max(48.0, hct.chroma())};
    const TonalPalette secondary{hct.hue(), 16.0};
    const TonalPalette tertiary{sanitizedHue(hct.hue() + 60.0), 24.0};
    const TonalPalette neutral{hct.hue(), 4.0};
    const TonalPalette neutralVariant{hct.hue(), 8.0};
    const TonalPalette error{25.0, 84.0};

    ColorScheme s;
    s.dark = dark;
    // Accent roles: (role, on-role, container, on-container) tones.
    const auto accent = [dark](const TonalPalette &p, QColor &role, QColor &on, QColor &container,
                               QColor &onContainer) {
        // A role and its on-role lie at least 60 tones apart (40/100 and 90/10 in light, 80/20 and
        // 30/90 in dark), which keeps text readable on its fill.
        role = p.tone(dark ? 80 : 40);
        on = p.tone(dark ? 20 : 100);
        container = p.tone(dark ? 30 : 90);
        onContainer = p.tone(dark ? 90 : 10);
    };
    accent(primary, s.primary, s.onPrimary, s.primaryContainer, s.onPrimaryContainer);
    accent(secondary, s.secondary, s.onSecondary, s.secondaryContainer, s.onSecondaryContainer);
    accent(tertiary, s.tertiary, s.onTertiary, s.tertiaryContainer, s.onTertiaryContainer);
    accent(error, s.error, s.onError, s.errorContainer, s.onErrorContainer);
    s.background = neutral.tone(dark ? 10 : 99);
    s.onBackground = neutral.tone(dark ? 90 : 10);
    s.surface = neutral.tone(dark ? 10 : 99);
    s.onSurface = neutral.tone(dark ? 90 : 10);
    s.surfaceVariant = neutralVariant.tone(dark ? 30 : 90);
    s.onSurfaceVariant = neutralVariant.tone(dark ? 80 : 30);
    s.outline = neutralVariant.tone(dark ? 60 : 50);
    s.outlineVariant = neutralVariant.tone(dark ? 30 : 80);
    s.shadow = neutral.tone(0);
    s.scrim = neutral.tone(0);
    s.inverseSurface = neutral.tone(dark ? 90 : 20);
    s.inverseOnSurface = neutral.tone(dark ? 20 : 95);
    // The tone that primary has in the opposite mode, to suit the inverse surface.
    s.inversePrimary = primary.tone(dark ? 40 : 80);
    return s;
}

// clang-format off
#define TOLVIX_SCHEME_ROLES(X)                                                                     \
    X(primary) X(onPrimary) X(primaryContainer) X(onPrimaryContainer) X(secondary) X(onSecondary) \
    X(secondaryContainer) X(onSecondaryContainer) X(tertiary) X(onTertiary) X(tertiaryContainer)   \
    X(onTertiaryContainer) X(error) X(onError) X(errorContainer) X(onErrorContainer)               \
    X(background) X(onBackground) X(surface) X(onSurface) X(surfaceVariant) X(onSurfaceVariant)    \
    X(outline) X(outlineVariant) X(shadow) X(scrim) X(inverseSurface) X(inverseOnSurface)          \
    X(inversePrimary)
// clang-format on

namespace {
// Rounds each channel to 8 bits: from 40 to 100 at t = 0.25 gives 55.
QColor mix(const QColor &a, const QColor &b, double t)
{
    const auto channel = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}
} // namespace

ColorScheme ColorScheme::lerp(const ColorScheme &a, const ColorScheme &b, double t)
{
    // A t outside 0..1 would push channels past the two end colours and possibly out of 0..255.
    t = std::clamp(t, 0.0, 1.0);
    ColorScheme s;
    // A flag cannot be blended, so it switches to b's value at the halfway point.
    s.dark = t < 0.5 ? a.dark : b.dark;
#define TOLVIX_MIX(role) s.role = mix(a.role, b.role, t);
    // The role list drives both this blend and operator==. A colour added to ColorScheme must be
    // added to the list too, or it stays an invalid QColor here and is ignored in comparisons.
    TOLVIX_SCHEME_ROLES(TOLVIX_MIX)
#undef TOLVIX_MIX
    return s;
}

bool ColorScheme::operator==(const ColorScheme &other) const
{
    bool same = dark == other.dark;
#define TOLVIX_SAME(role) same = same && role == other.role;
    TOLVIX_SCHEME_ROLES(TOLVIX_SAME)
#undef TOLVIX_SAME
    return same;
}

} // namespace core
