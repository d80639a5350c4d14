#include "random_source.h"

#include <QRandomGenerator>

namespace core {
namespace {

// QRandomGenerator::system() reads the operating system's cryptographic generator (getrandom on
// Linux); the global generator is a fast seeded one, good enough for plain choices.
class SystemRandomSource : public RandomSource
{
public:
    QByteArray secureBytes(int count) override
    {
        QByteArray bytes(qMax(count, 0), Qt::Uninitialized);
        for (char &byte : bytes)
            byte = char(QRandomGenerator::system()->bounded(256));
        return bytes;
    }
    int plainInt(int bound) override { return QRandomGenerator::global()->bounded(qMax(bound, 1)); }
    double plainDouble() override { return QRandomGenerator::global()->generateDouble(); }
};

RandomSource *installed = nullptr;

} // namespace

RandomSource &randomSource()
{
    static SystemRandomSource system;
    return installed ? *installed : system;
}

void setRandomSource(RandomSource *source)
{
    installed = source;
}

} // namespace core
