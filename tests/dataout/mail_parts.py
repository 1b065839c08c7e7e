#!/usr/bin/python3
"""Decodes a mail message: writes each attachment, decoded, as DIR/NAME and prints the
headers the test looks at and the attachments' names."""
import email
import email.policy
import os
import sys

with open(sys.argv[1], "rb") as f:
    message = email.message_from_binary_file(f, policy=email.policy.default)
print("From:", message["From"])
print("To:", message["To"])
print("Subject:", message["Subject"])
print("Date:", message["Date"].datetime.isoformat())
for part in message.iter_attachments():
    name = part.get_filename()
    with open(os.path.join(sys.argv[2], name), "wb") as out:
        out.write(part.get_payload(decode=True))
    print("Attachment:", name, part.get_content_type())
