/*
 * Ties a form's lifetime to its page and closes its dialog on cancel.
 */
#include "profile_dialog_form.h"

#include "core/overlay_host.h"
#include "screens/profile/profile_screen.h"

ProfileDialogForm::ProfileDialogForm(ProfileScreenState *owner) : QObject(owner), m_owner(owner) {}

void ProfileDialogForm::cancel()
{
    if (entry)
        core::OverlayHost::instance().finish(entry);
}
