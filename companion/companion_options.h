#pragma once
#include <QString>
#include <QStringList>

#include "phone_sign_in.h"

// The command line of tolvix-companion.
namespace companion {

struct CompanionOptions
{
    QString phoneNumber = QStringLiteral("+905551234567");
    ProfileNames names{QStringLiteral("Yardımcı"), QStringLiteral("Cihaz"), QStringLiteral("yardimci")};
    // Empty: defaultInstallationDir().
    QString installationDir;
    // Empty: the code is read from the screen.
    QString imageFile;
    bool verbose = false;
    bool help = false;
    // Set when the command line cannot be used; the text says why.
    QString error;
};

// arguments: as QCoreApplication::arguments() gives them, the program first.
CompanionOptions parseOptions(const QStringList &arguments);
QString usageText();

// This program's own installation folder, apart from the application's: it is a second
// installation on the machine, with its own signed-in user.
QString defaultInstallationDir();
// The backend folder the application uses, found without creating it.
QString backendDirOfTheApplication();

} // namespace companion
