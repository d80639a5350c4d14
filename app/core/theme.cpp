#include "core/theme.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QHash>

#include "desktop/appearance_watcher.h"

namespace core {

Theme::Theme(SingletonKey)
    : m_light(ColorScheme::fromSeed(seed, false)), m_darkScheme(ColorScheme::fromSeed(seed, true)), m_current(m_light)
{
    m_watcher = new platform::AppearanceWatcher([this](bool dark) { setSystemDark(dark); }, this);
}

Theme::~Theme() = default;

void Theme::setMode(Mode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    emit modeChanged();
    apply(true);
}

void Theme::setSystemDark(bool dark)
{
    // The first answer arrives while the window is still being built: no fade for it.
    const bool first = !m_systemKnown;
    m_systemKnown = true;
    m_systemDark = dark;
    apply(!first);
}

void Theme::apply(bool animate)
{
    const bool dark = m_mode == Mode::System ? m_systemDark : m_mode == Mode::Dark;
    if (dark == m_dark)
        return;
    m_dark = dark;
    m_from = m_current;
    m_animationStart = scheduler().nowMs();
    if (m_animation)
        m_animation->cancel();
    if (!animate) {
        m_current = m_dark ? m_darkScheme : m_light;
        emit schemeChanged();
        return;
    }
    step();
}

void Theme::step()
{
    const ColorScheme &target = m_dark ? m_darkScheme : m_light;
    const double t = double(scheduler().nowMs() - m_animationStart) / animationMs;
    if (t >= 1.0) {
        m_current = target;
        m_animation.reset();
    } else {
        m_current = ColorScheme::lerp(m_from, target, t);
        m_current.dark = m_dark;
        // About 60 steps a second through the scheduler, the last one exactly at the end, so tests
        // can step the fade.
        const qint64 remaining = m_animationStart + animationMs - scheduler().nowMs();
        m_animation = scheduler().singleShot(std::min<qint64>(16, remaining), this, [this] { step(); });
    }
    emit schemeChanged();
}

QColor Theme::secondaryText() const
{
    return m_current.onSurfaceVariant;
}

QColor Theme::divider() const
{
    return m_current.outlineVariant;
}

namespace {
double relativeLuminance(const QColor &color)
{
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}
} // namespace

double Theme::contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Theme::readableBackground(const QColor &background, const QColor &text, double ratio)
{
    // Lightness moves away from the text's, hue and saturation stay: green stays green.
    const bool darken = relativeLuminance(text) > relativeLuminance(background);
    float hue = 0, saturation = 0, lightness = 0, alpha = 0;
    background.getHslF(&hue, &saturation, &lightness, &alpha);
    // Measured and returned as the 8-bit colour that is drawn, so the pixels match it exactly.
    QColor shade = QColor::fromRgba(background.rgba());
    while (contrastRatio(shade, text) < ratio && lightness > 0 && lightness < 1) {
        lightness = std::clamp(lightness + (darken ? -0.005f : 0.005f), 0.0f, 1.0f);
        shade = QColor::fromRgba(QColor::fromHslF(hue, saturation, lightness, alpha).rgba());
    }
    return shade;
}

QColor Theme::ink(const QColor &hue) const
{
    return readableShade(hue, m_current.surfaceVariant);
}

QColor Theme::readableOn(const QColor &background)
{
    const QColor light(Qt::white);
    const QColor dark(0x1C, 0x1B, 0x1F);
    return contrastRatio(light, background) >= contrastRatio(dark, background) ? light : dark;
}

QColor Theme::readableShade(const QColor &hue, const QColor &background)
{
    // A search over tones, read by bindings in every row of a list (a chat's delivery marks) and
    // on every step of the theme's cross-fade: remembered per pair of colours.
    using Pair = std::pair<quint64, quint64>;
    thread_local QHash<Pair, QColor> known;
    const Pair key{hue.rgba64(), background.rgba64()};
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    if (known.size() > 512)
        known.clear();
    const QColor shade = searchReadableShade(hue, background);
    known.insert(key, shade);
    return shade;
}

QColor Theme::searchReadableShade(const QColor &hue, const QColor &background)
{
    constexpr double readable = 4.5;
    const QColor opaque = hue.toRgb();
    if (contrastRatio(opaque, background) >= readable)
        return opaque;
    const Hct hct = Hct::fromRgb(opaque.rgb());
    const bool deeper = contrastRatio(Qt::black, background) >= contrastRatio(Qt::white, background);
    for (double tone = hct.tone(); tone >= 0 && tone <= 100; tone += deeper ? -1 : 1) {
        const QColor shade = QColor::fromRgb(Hct::toRgb(hct.hue(), hct.chroma(), tone));
        if (contrastRatio(shade, background) >= readable)
            return shade;
    }
    return readableOn(background);
}

} // namespace core
