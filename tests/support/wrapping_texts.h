#pragma once
#include <QList>
#include <QString>
#include <utility>

// Message texts that a bubble or a card must lay out like text: short and long, emoji inside and
// alone, a word longer than any line, right-to-left, combining marks, markup, line breaks and the
// chat's five simulated replies. Each with a short name for a test row.
namespace test_support {

inline QList<std::pair<const char *, QString>> wrappingTexts()
{
    const QString longSentence = QStringLiteral(
        "Bu uzun bir mesaj, yani satırların düzgünce alta gelmesi gerekiyor ve hiçbir kelime ortasından "
        "bölünmemeli; balonun genişliği pencerenin dörtte üçünü hiçbir zaman geçmemeli, ekran ister geniş "
        "ister dar olsun, yazı her zaman okunabilir kalmalı.");
    return {
        {"short", QStringLiteral("Merhaba")},
        {"emoji inside", QStringLiteral("Merhaba 😀 nasılsın?")},
        {"emoji alone", QStringLiteral("😀🥰")},
        {"emoji sequence", QStringLiteral("Aile 👨‍👩‍👧 ve bayrak 🇹🇷, tamam 👍🏽")},
        {"long", longSentence},
        {"long with emoji", longSentence + QStringLiteral(" 🎉 Görüşürüz! 😊")},
        {"long word", QStringLiteral("https://ornek.com.tr/") + QString(120, u'x') + QStringLiteral("/son")},
        {"right-to-left",
         QStringLiteral("שלום עולם, זו הודעה ארוכה בעברית כדי לבדוק שהשורות נשברות בין מילים ולא באמצען")},
        {"mixed direction", QStringLiteral("Toplantı مرحبا بكم في الاجتماع saat 14:30'da")},
        {"combining marks",
         QStringLiteral("Cafe\u0301 ve n\u0303 ile a\u0300\u0301\u0302\u0303\u0304 işaretli kelimeler")},
        {"markup", QStringLiteral("<b>kalın</b> & <i>eğik</i> <br> yazı <a href=\"x\">bağlantı</a>")},
        {"line breaks", QStringLiteral("Birinci satır\nİkinci satır\n\nDördüncü satır")},
        {"reply 0", QStringLiteral("Teşekkürler! Size yardımcı olmaya çalışacağım 😊")},
        {"reply 1", QStringLiteral("Tabii ki! Başka bir şey var mı? 🤔")},
        {"reply 2", QStringLiteral("Anladım, devam edelim 👍")},
        {"reply 3", QStringLiteral("Harika! Başka sorunuz var mı? ✨")},
        {"reply 4", QStringLiteral("Mükemmel! Size nasıl yardımcı olabilirim? 🎯")},
    };
}

} // namespace test_support
