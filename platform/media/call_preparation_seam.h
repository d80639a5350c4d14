#pragma once
#include <functional>

// The test seam of the calls' preparation: a test holds the certificate back to see what a call
// does meanwhile. No application code includes this header.
namespace media::test_seam {

// Run on the certificate's thread before the certificate is made. Set it before anything starts
// the preparation; an empty function holds nothing.
void setBeforeCertificate(std::function<void()> hold);

} // namespace media::test_seam
