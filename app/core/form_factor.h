#pragma once

namespace core {

// Whether the shell is laid out for a desktop (the sidebar) or for the other platforms (the icon
// rail and the quick-access tab). The build decides; a test that wants the other layout registers
// its own with platform::provideInstance.
class FormFactor
{
public:
    static constexpr const char *kind = "form_factor";
    virtual ~FormFactor() = default;
    virtual bool isDesktop() const = 0;
};

// A form factor that answers as it is told (tests, the screen tour).
class FixedFormFactor : public FormFactor
{
public:
    explicit FixedFormFactor(bool desktop) : m_desktop(desktop) {}
    bool isDesktop() const override { return m_desktop; }

private:
    bool m_desktop;
};

} // namespace core
