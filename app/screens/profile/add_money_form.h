/*
 * Holds what the add-money dialog edits and shows: QML writes amount and description straight into
 * the members, while the hint and payee texts are constants. setBusy flips the flag behind
 * isSubmitting and emits the one changed signal that the non-constant properties share.
 */
#pragma once
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "screens/profile/profile_dialog_form.h"

// The add-money dialog's texts and its submitting flag, new for every opening.
class AddMoneyForm : public ProfileDialogForm
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the profile page")
    Q_PROPERTY(QString amount MEMBER amount NOTIFY changed)
    Q_PROPERTY(QString description MEMBER description NOTIFY changed)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY changed)
    Q_PROPERTY(QString descriptionHint MEMBER descriptionHint CONSTANT)
    Q_PROPERTY(QString payeeName READ payeeName CONSTANT)
    Q_PROPERTY(QString payeeBank READ payeeBank CONSTANT)
    Q_PROPERTY(QString payeeIban READ payeeIban CONSTANT)

public:
    explicit AddMoneyForm(ProfileScreenState *owner);

    // descriptionHint is a CONSTANT property, so it must be set in the constructor; QML does not
    // follow later changes.
    QString amount, description, descriptionHint;
    bool submitting = false;

    bool isSubmitting() const { return submitting; }
    static QString payeeName();
    static QString payeeBank();
    static QString payeeIban();
    Q_INVOKABLE void submit();
    void notify() { emit changed(); }
    void setBusy(bool busy) override
    {
        submitting = busy;
        notify();
    }

signals:
    void changed();
};
