#pragma once
#include <QAnimationDriver>
#include <QTimer>

// While one is alive, every Qt Quick animation (the style's page and popup transitions, a
// SwipeView's slide, Behaviors, a list's flick) ends at its first frame: each frame moves the
// animation clock a minute on. A suite whose checks read views at rest holds one, so that a
// loaded machine does not spend real time on motion no check looks at. Looping animations keep
// looping (a minute a frame); the scheduler's own timers (the theme's cross-fade) are not touched.
//
//   InstantAnimations instant; // in the suite's object, before any view is made
class InstantAnimations : public QAnimationDriver
{
public:
    InstantAnimations()
    {
        m_frame.setInterval(16);
        QObject::connect(&m_frame, &QTimer::timeout, this, [this] {
            m_elapsed += frameStepMs;
            ++m_frames;
            advance();
        });
        install();
    }
    ~InstantAnimations() override { uninstall(); }

    qint64 elapsed() const override { return m_elapsed; }
    // The frames the clock has moved on so far.
    qint64 frames() const { return m_frames; }

protected:
    void start() override
    {
        QAnimationDriver::start();
        m_frame.start();
    }
    void stop() override
    {
        m_frame.stop();
        QAnimationDriver::stop();
    }

private:
    static constexpr qint64 frameStepMs = 60'000;
    QTimer m_frame;
    qint64 m_elapsed = 0;
    qint64 m_frames = 0;
};
