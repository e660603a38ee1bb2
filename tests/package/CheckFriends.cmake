# Script test: every friend that an installed header declares is a class
# that the installed headers define themselves, or a member of one
# (`A::B`). A friend named nowhere else is a name a host could define, and
# with it reach private members. Expects ZORV_SOURCE_DIR.
file(GLOB_RECURSE headers "${ZORV_SOURCE_DIR}/zorvsupport/*.h")
set(installed "")
foreach(header IN LISTS headers)
  file(STRINGS "${header}" lead LIMIT_COUNT 5)
  if(NOT lead MATCHES "Library-internal")
    file(READ "${header}" text)
    string(APPEND installed "${text}\n")
  endif()
endforeach()

string(REGEX MATCHALL "friend[ \t]+(class|struct)[ \t]+[A-Za-z_][A-Za-z0-9_:]*" friends "${installed}")
set(loose "")
foreach(declaration IN LISTS friends)
  string(REGEX REPLACE "friend[ \t]+(class|struct)[ \t]+" "" name "${declaration}")
  if(name MATCHES "::")
    continue()  # a member of a named class, declared there
  endif()
  if(NOT installed MATCHES "(class|struct)[ \t]+(ZORV_EXPORT[ \t]+)?${name}[ \t\n]*(final[ \t\n]*)?[:{]")
    list(APPEND loose "${name}")
  endif()
endforeach()
list(LENGTH friends count)
if(count EQUAL 0)
  message(FATAL_ERROR "no friend declaration found: the scan reads nothing")
endif()
if(loose)
  list(REMOVE_DUPLICATES loose)
  message(FATAL_ERROR "friends that no installed header defines (a host could define them): ${loose}")
endif()
message(STATUS "${count} friend declarations, each a class the installed headers define")
