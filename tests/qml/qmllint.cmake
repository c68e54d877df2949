# cmake -DQMLLINT=... -DIMPORTS=... -DFILES="a.qml|b.qml" -P qmllint.cmake
# Runs qmllint on the window's QML and fails on every warning but the few
# that Qt 6.4's qmllint gives for sound code; those are listed here, each
# with its reason, so that a new kind of warning always fails.
set(known
  # No 64-bit integer and no integer size among 6.4's built-in types: the
  # Backend's times and sizes.
  "Type \"(qlonglong|QSize)\" of property \"[a-zA-Z]+\" not found"
  # Methods of the JavaScript and Qt value types that 6.4 does not describe.
  "Property \"callLater\" is a QJSValue property"
  "Property \"toString\" not found on type \"QUrl\""
  "Property \"concat\" not found on type \"QVariantList\""
  "Property \"push\" not found on type \"void\\*\""
  "Property \"layoutDirection\" not found on type \"QQmlApplication\""
  # The packages here carry no description of QtQml.Models, whose
  # Instantiator makes the digit keys.
  "Instantiator"
  "Binding assigned to \"model\", but no property \"model\" exists"
  # A Loader's item is only a QObject to the linter.
  "Property \"[a-zA-Z]+\" not found on type \"QObject\""
  # A picture's decode size is a QSizeF, which QML hands on as a size.
  "Cannot assign binding of type QSizeF to QSize"
  # A popup's content item holds items with ids; it is made at once anyway.
  "Cannot defer property assignment to \"contentItem\""
)
string(REPLACE "|" ";" FILES "${FILES}")
execute_process(COMMAND ${QMLLINT} -I ${IMPORTS} ${FILES}
  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
# One list item a line; a semicolon in a quoted line of QML keeps its column.
string(REPLACE ";" "," text "${out}")
string(REPLACE "\n" ";" lines "${text}")
set(unexpected "")
set(unqualified -1)
foreach(line IN LISTS lines)
  # The line after an unqualified access quotes the QML, and the column
  # points at the name. The desktop services (theme, idle) are context
  # properties qmllint cannot know, and 6.4 counts an id of the enclosing
  # component as unqualified inside a delegate; the Backend is a property
  # of every file that uses it and is always reached through it.
  if(unqualified GREATER_EQUAL 0)
    string(SUBSTRING "${line}" ${unqualified} 7 name)
    if(name STREQUAL "backend")
      string(APPEND unexpected "${warning}\n${line}\n")
    endif()
    set(unqualified -1)
    continue()
  endif()
  if(line MATCHES "^Warning: .*:[0-9]+:([0-9]+): Unqualified access")
    math(EXPR unqualified "${CMAKE_MATCH_1} - 1")
    set(warning "${line}")
    continue()
  endif()
  if(NOT line MATCHES "^(Warning|Error)")
    continue()
  endif()
  set(excused FALSE)
  foreach(pattern IN LISTS known)
    if(line MATCHES "${pattern}")
      set(excused TRUE)
      break()
    endif()
  endforeach()
  if(NOT excused)
    string(APPEND unexpected "${line}\n")
  endif()
endforeach()
if(NOT unexpected STREQUAL "")
  message(FATAL_ERROR "qmllint:\n${unexpected}\nin full:\n${out}")
endif()
message(STATUS "qmllint: no unexpected warnings (exit code ${rc})")
