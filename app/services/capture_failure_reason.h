#pragma once
#include <QString>
#include <exception>

// Why a capture for a call or a voice channel failed, in Turkish words a person can act on ("no
// microphone", "no camera", "permission refused"); empty when the failure names no such reason.
QString captureFailureReason(std::exception_ptr failure);
// The lead of a failure notice with its reason after it, when there is one:
// "Kanala katılırken hata oluştu: Mikrofon bulunamadı".
QString withCaptureFailureReason(const QString &lead, const QString &reason);
