/*
 * Fills the add-money dialog with a description hint from the user's data and the payee details
 * from the build settings, and hands submitting to the owning page.
 */
#include "add_money_form.h"

#include "backend/backend_values.h"
#include "build_settings.h"
#include "screens/profile/profile_screen.h"

AddMoneyForm::AddMoneyForm(ProfileScreenState *owner) : ProfileDialogForm(owner)
{
    descriptionHint = owner ? [&] {
        const QVariant phone = owner->_userData().value(QStringLiteral("phoneNumber"));
        return !backend::isNull(phone) ? phone.toString() : QStringLiteral("Telefon numaranız");
    }()
                            : QString();
}

QString AddMoneyForm::payeeName()
{
    return QString::fromUtf8(build_settings::walletPayeeName);
}
QString AddMoneyForm::payeeBank()
{
    return QString::fromUtf8(build_settings::walletPayeeBank);
}
QString AddMoneyForm::payeeIban()
{
    return QString::fromUtf8(build_settings::walletPayeeIban);
}

void AddMoneyForm::submit()
{
    // m_owner is a QPointer, so it is null once the page is destroyed.
    if (m_owner)
        m_owner->_requestApproval(this);
}
