#pragma once
// The night's reports by mail: `kps-data mail --night` sends the reports the night filed,
// each as PDF, and the day's journal (when kps.conf names a journal folder: the files
// there whose names hold the posted day, as YYYY-MM-DD or YYYYMMDD) in one message through
// the SMTP server kps.conf names:
//
//   smtp server = smtp://mail.example.com:587     (smtps://... for TLS from the start)
//   smtp from = store001@example.com
//   smtp to = manager@example.com, office@example.com
//   smtp user = store001                          (optional: no login without it)
//   smtp password file = /etc/kps/smtp-password   (mode 0600, else refused)
//   smtp tls = starttls | tls | none              (smtp:// starttls, smtps:// tls by default)
//
// The password is read from its file only, never written anywhere; a server URL with a
// user or password in it is refused. A message that cannot be sent is one line on stderr
// and exit status 1.

#include <string>
#include <vector>

namespace kps {

int runMailCommand(const std::vector<std::string>& args);

}  // namespace kps
