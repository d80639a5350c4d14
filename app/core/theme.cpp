#include "core/theme.h"

#include <cmath>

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

QColor Theme::readableOn(const QColor &background)
{
    const QColor light(Qt::white);
    const QColor dark(0x1C, 0x1B, 0x1F);
    return contrastRatio(light, background) >= contrastRatio(dark, background) ? light : dark;
}

} // namespace core
