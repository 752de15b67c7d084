# The includes from one screen area into another that the layer check (check_layers.cmake)
# lets through, each by the including file and the files it includes, with the reason.
# Anything else an area shares with another belongs to a kit (widgets, workspace,
# student_profile) or core. An entry that no include makes any more fails the check.
#   allow_crossings(<including file> <reason> <included file>...)    paths under app/

allow_crossings(screens/home/tab_bodies.cpp
  "the home screen's tabs are the other areas' screens: each role's tab bar builds them here"
  screens/academics/attendance_screen.h
  screens/academics/homework_screen.h
  screens/administration/admin_classes_screen.h
  screens/administration/admin_users_screen.h
  screens/announcements/announcement_screen.h
  screens/fees/accountant_dashboard_screen.h
  screens/fees/accountant_tool_screen.h
  screens/fees/fees_screen.h
  screens/library/books_screen.h
  screens/library/library_desk_screen.h
  screens/library/library_registers.h
  screens/hostel/hostel_workspace_screen.h
  screens/hostel/hostel_registers.h
  screens/registers/front_office_registers.h
  screens/registers/office_executive_dashboard.h
  screens/notices/notice_registers.h)

allow_crossings(screens/home/home_timers.cpp
  "the home's birthday prompt opens the birthday card screen on the card it has just fetched"
  screens/documents/birthday_card_screen.h)
