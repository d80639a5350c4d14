#pragma once
#include <QColor>
#include <QObject>
#include <QQmlEngine>

#include "core/color_scheme.h"
#include "core/singleton.h"
#include "foundation/scheduler.h"

namespace platform {
class AppearanceWatcher;
}

namespace core {

// The application's colours: a light and a dark scheme generated from one seed, chosen by the
// system appearance (the desktop portal's colour-scheme setting) and cross-faded over 200 ms when
// it changes. QML binds to the roles (Theme.primary, Theme.onSurface, ...); the root window binds
// Material's theme/primary/accent/background/foreground to them.
class Theme : public QObject, public Singleton<Theme>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY schemeChanged)
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(int animationDuration READ animationDuration CONSTANT)
    // Material 3 roles.
#define TOLVIX_THEME_ROLE(role) Q_PROPERTY(QColor role READ role NOTIFY schemeChanged)
    TOLVIX_THEME_ROLE(primary)
    TOLVIX_THEME_ROLE(onPrimary)
    TOLVIX_THEME_ROLE(primaryContainer)
    TOLVIX_THEME_ROLE(onPrimaryContainer)
    TOLVIX_THEME_ROLE(secondary)
    TOLVIX_THEME_ROLE(onSecondary)
    TOLVIX_THEME_ROLE(secondaryContainer)
    TOLVIX_THEME_ROLE(onSecondaryContainer)
    TOLVIX_THEME_ROLE(tertiary)
    TOLVIX_THEME_ROLE(onTertiary)
    TOLVIX_THEME_ROLE(tertiaryContainer)
    TOLVIX_THEME_ROLE(onTertiaryContainer)
    TOLVIX_THEME_ROLE(error)
    TOLVIX_THEME_ROLE(onError)
    TOLVIX_THEME_ROLE(errorContainer)
    TOLVIX_THEME_ROLE(onErrorContainer)
    TOLVIX_THEME_ROLE(background)
    TOLVIX_THEME_ROLE(onBackground)
    TOLVIX_THEME_ROLE(surface)
    TOLVIX_THEME_ROLE(onSurface)
    TOLVIX_THEME_ROLE(surfaceVariant)
    TOLVIX_THEME_ROLE(onSurfaceVariant)
    TOLVIX_THEME_ROLE(outline)
    TOLVIX_THEME_ROLE(outlineVariant)
    TOLVIX_THEME_ROLE(shadow)
    TOLVIX_THEME_ROLE(scrim)
    TOLVIX_THEME_ROLE(inverseSurface)
    TOLVIX_THEME_ROLE(inverseOnSurface)
    TOLVIX_THEME_ROLE(inversePrimary)
    // Derived for the views: secondary text (captions, hints) and dividers.
    TOLVIX_THEME_ROLE(secondaryText)
    TOLVIX_THEME_ROLE(divider)
#undef TOLVIX_THEME_ROLE
    // Fixed colours the screens name ("a green snack bar"): Material's standard swatches.
    Q_PROPERTY(QColor red READ red CONSTANT)
    Q_PROPERTY(QColor green READ green CONSTANT)
    Q_PROPERTY(QColor orange READ orange CONSTANT)
    Q_PROPERTY(QColor blue READ blue CONSTANT)
    Q_PROPERTY(QColor purple READ purple CONSTANT)
    Q_PROPERTY(QColor grey READ grey CONSTANT)
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    Q_PROPERTY(QColor teal READ teal CONSTANT)
    // Each named hue as it is drawn so that it reads: <hue>Ink for text and icons on the theme's
    // surfaces and panels, <hue>Fill for a fill under white text and icons.
#define TOLVIX_HUE(hue)                                                                                                \
    Q_PROPERTY(QColor hue##Ink READ hue##Ink NOTIFY schemeChanged)                                                     \
    Q_PROPERTY(QColor hue##Fill READ hue##Fill CONSTANT)
    TOLVIX_HUE(red)
    TOLVIX_HUE(green)
    TOLVIX_HUE(orange)
    TOLVIX_HUE(blue)
    TOLVIX_HUE(purple)
    TOLVIX_HUE(grey)
    TOLVIX_HUE(amber)
    TOLVIX_HUE(teal)
#undef TOLVIX_HUE
    // App bars: flat with a centred title in the light theme, the default look in the dark one.
    Q_PROPERTY(int appBarElevation READ appBarElevation NOTIFY schemeChanged)
    Q_PROPERTY(bool appBarCenterTitle READ appBarCenterTitle NOTIFY schemeChanged)

public:
    enum class Mode { System, Light, Dark };
    Q_ENUM(Mode)

    static constexpr quint32 seed = 0xFF6366F1;
    static constexpr int animationMs = 200;

    explicit Theme(SingletonKey);
    ~Theme() override;

    // System follows the desktop appearance; Light and Dark force one (tests, a future setting).
    Mode mode() const
    {
        return m_mode;
    }
    void setMode(Mode mode);
    bool dark() const
    {
        return m_dark;
    }
    int animationDuration() const
    {
        return animationMs;
    }

    const ColorScheme &lightScheme() const
    {
        return m_light;
    }
    const ColorScheme &darkScheme() const
    {
        return m_darkScheme;
    }
    // The colours now shown (between two schemes while the change animates).
    const ColorScheme &current() const
    {
        return m_current;
    }

    // The appearance the system reports changed (the watcher calls this).
    void setSystemDark(bool dark);

#define TOLVIX_THEME_GETTER(role)                                                                                      \
    QColor role() const                                                                                                \
    {                                                                                                                  \
        return m_current.role;                                                                                         \
    }
    TOLVIX_THEME_GETTER(primary)
    TOLVIX_THEME_GETTER(onPrimary)
    TOLVIX_THEME_GETTER(primaryContainer)
    TOLVIX_THEME_GETTER(onPrimaryContainer)
    TOLVIX_THEME_GETTER(secondary)
    TOLVIX_THEME_GETTER(onSecondary)
    TOLVIX_THEME_GETTER(secondaryContainer)
    TOLVIX_THEME_GETTER(onSecondaryContainer)
    TOLVIX_THEME_GETTER(tertiary)
    TOLVIX_THEME_GETTER(onTertiary)
    TOLVIX_THEME_GETTER(tertiaryContainer)
    TOLVIX_THEME_GETTER(onTertiaryContainer)
    TOLVIX_THEME_GETTER(error)
    TOLVIX_THEME_GETTER(onError)
    TOLVIX_THEME_GETTER(errorContainer)
    TOLVIX_THEME_GETTER(onErrorContainer)
    TOLVIX_THEME_GETTER(background)
    TOLVIX_THEME_GETTER(onBackground)
    TOLVIX_THEME_GETTER(surface)
    TOLVIX_THEME_GETTER(onSurface)
    TOLVIX_THEME_GETTER(surfaceVariant)
    TOLVIX_THEME_GETTER(onSurfaceVariant)
    TOLVIX_THEME_GETTER(outline)
    TOLVIX_THEME_GETTER(outlineVariant)
    TOLVIX_THEME_GETTER(shadow)
    TOLVIX_THEME_GETTER(scrim)
    TOLVIX_THEME_GETTER(inverseSurface)
    TOLVIX_THEME_GETTER(inverseOnSurface)
    TOLVIX_THEME_GETTER(inversePrimary)
#undef TOLVIX_THEME_GETTER
    QColor secondaryText() const;
    QColor divider() const;

    // WCAG contrast ratio of two opaque colours (1 to 21).
    static double contrastRatio(const QColor &a, const QColor &b);
    // The shade of background's hue on which text reaches ratio (WCAG's 4.5:1 for text of
    // ordinary size): background itself where it already does.
    static QColor readableBackground(const QColor &background, const QColor &text, double ratio = 4.5);
    // White or near-black, whichever reads better on background.
    Q_INVOKABLE static QColor readableOn(const QColor &background);
    // The shade of hue (its hue and chroma, another tone) nearest to it that reads as text of
    // ordinary size on background (4.5:1): deeper on a light background, lighter on a dark one.
    // A colour named only by its hue ("an orange hint") is drawn in this shade.
    Q_INVOKABLE static QColor readableShade(const QColor &hue, const QColor &background);

    static QColor red()
    {
        return QColor(0xF4, 0x43, 0x36);
    }
    static QColor green()
    {
        return QColor(0x4C, 0xAF, 0x50);
    }
    static QColor orange()
    {
        return QColor(0xFF, 0x98, 0x00);
    }
    static QColor blue()
    {
        return QColor(0x21, 0x96, 0xF3);
    }
    static QColor purple()
    {
        return QColor(0x9C, 0x27, 0xB0);
    }
    static QColor grey()
    {
        return QColor(0x9E, 0x9E, 0x9E);
    }
    static QColor amber()
    {
        return QColor(0xFF, 0xC1, 0x07);
    }
    static QColor teal()
    {
        return QColor(0x00, 0x96, 0x88);
    }
    // The shade of hue that reads as text on the surface and on the surface variant (the
    // darkest panel of the light theme, the lightest of the dark one).
    QColor ink(const QColor &hue) const;
#define TOLVIX_HUE_GETTERS(hue)                                                                                        \
    QColor hue##Ink() const                                                                                            \
    {                                                                                                                  \
        return ink(hue());                                                                                             \
    }                                                                                                                  \
    static QColor hue##Fill()                                                                                          \
    {                                                                                                                  \
        return readableBackground(hue(), Qt::white);                                                                   \
    }
    TOLVIX_HUE_GETTERS(red)
    TOLVIX_HUE_GETTERS(green)
    TOLVIX_HUE_GETTERS(orange)
    TOLVIX_HUE_GETTERS(blue)
    TOLVIX_HUE_GETTERS(purple)
    TOLVIX_HUE_GETTERS(grey)
    TOLVIX_HUE_GETTERS(amber)
    TOLVIX_HUE_GETTERS(teal)
#undef TOLVIX_HUE_GETTERS

    int appBarElevation() const
    {
        return m_dark ? 4 : 0;
    }
    bool appBarCenterTitle() const
    {
        return !m_dark;
    }

signals:
    void schemeChanged();
    void modeChanged();

private:
    static QColor searchReadableShade(const QColor &hue, const QColor &background);
    void apply(bool animate);
    void step();

    Mode m_mode = Mode::System;
    bool m_systemDark = false;
    bool m_systemKnown = false;
    bool m_dark = false;
    ColorScheme m_light;
    ColorScheme m_darkScheme;
    ColorScheme m_current;
    ColorScheme m_from;
    qint64 m_animationStart = 0;
    TimerPtr m_animation;
    platform::AppearanceWatcher *m_watcher = nullptr;
};

} // namespace core
