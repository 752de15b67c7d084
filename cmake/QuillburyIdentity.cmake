# The program's names and version, in one place. The Qt program takes its organisation and
# application names and its version from here, and so does the Windows version block, so the
# two cannot drift apart.
set(QB_ORGANIZATION_NAME "Brackwyn")
set(QB_APPLICATION_NAME "Quillbury")
set(QB_FILE_DESCRIPTION "Quillbury School Management")
set(QB_VERSION "1.0.2")
set(QB_BUILD_NUMBER 12)
set(QB_LEGAL_COPYRIGHT "Copyright (C) Brackwyn. All rights reserved.")

# "1.0.2+12", and "1,0,2,12" for the version block's fixed part.
set(QB_VERSION_STRING "${QB_VERSION}+${QB_BUILD_NUMBER}")
string(REPLACE "." "," QB_VERSION_COMMAS "${QB_VERSION},${QB_BUILD_NUMBER}")
