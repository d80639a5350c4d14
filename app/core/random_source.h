#pragma once
#include <QByteArray>

// Where the application's random numbers come from. The secure source serves anything an outsider
// must not guess (session ids of the QR login); the plain source serves everything else. Tests
// install a predictable source with ScopedRandomSource.
namespace core {

class RandomSource
{
public:
    virtual ~RandomSource() = default;
    // count bytes, each uniform in 0..255, from a cryptographically secure generator.
    virtual QByteArray secureBytes(int count) = 0;
    // A uniform integer in [0, bound); bound must be positive.
    virtual int plainInt(int bound) = 0;
    // A uniform number in [0, 1).
    virtual double plainDouble() = 0;
};

// The source in force: the system's unless a test installed another.
RandomSource &randomSource();
// Installs a source (not owned); nullptr restores the system's.
void setRandomSource(RandomSource *source);

// Installs a source for the life of this object (tests).
class ScopedRandomSource
{
public:
    explicit ScopedRandomSource(RandomSource &source) { setRandomSource(&source); }
    ~ScopedRandomSource() { setRandomSource(nullptr); }
    ScopedRandomSource(const ScopedRandomSource &) = delete;
    ScopedRandomSource &operator=(const ScopedRandomSource &) = delete;
};

} // namespace core
