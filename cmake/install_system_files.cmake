# Run by cmake --install (install(CODE) in the top CMakeLists.txt): the files that name where the
# programs and their configuration are, written for the prefix of this install, not the one the
# build was configured with (cmake --install --prefix may differ):
#   <prefix>/lib/systemd/system/   the units, their ExecStart at <prefix>/bin and --config at <etc>
#   <prefix>/lib/sysusers.d/, <prefix>/lib/tmpfiles.d/   account_order.conf: the account, the dirs
#   <etc>/account_order/ck.toml, mysql.toml   the example, its log, lock and summary paths set
#                                             for the units; an existing one is never replaced
# where <etc> is /etc for the prefix /usr and <prefix>/etc otherwise.
# Expects AO_SOURCE_DIR.

set(prefix "${CMAKE_INSTALL_PREFIX}")
if(prefix STREQUAL "/usr")
  set(etc "/etc")
else()
  set(etc "${prefix}/etc")
endif()
set(root "$ENV{DESTDIR}")

function(ao_write_installed path text)
  message(STATUS "Installing: ${root}${path}")
  file(WRITE "${root}${path}" "${text}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${root}${path}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

# Replaces every `from` in `text`, failing when there is none: the files below are written for
# the package's paths, and a changed line must not leave a unit or configuration unadjusted.
function(ao_replace out text from to)
  string(FIND "${text}" "${from}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "install: \"${from}\" not found")
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(GLOB units "${AO_SOURCE_DIR}/deploy/*.service" "${AO_SOURCE_DIR}/deploy/*.timer")
foreach(unit IN LISTS units)
  file(READ "${unit}" text)
  string(REPLACE "ExecStart=/usr/bin/account_order_" "ExecStart=${prefix}/bin/account_order_"
    text "${text}")
  string(REPLACE "--config /etc/account_order/" "--config ${etc}/account_order/" text "${text}")
  get_filename_component(name "${unit}" NAME)
  ao_write_installed("${prefix}/lib/systemd/system/${name}" "${text}")
endforeach()

file(READ "${AO_SOURCE_DIR}/deploy/sysusers.conf" text)
ao_write_installed("${prefix}/lib/sysusers.d/account_order.conf" "${text}")
file(READ "${AO_SOURCE_DIR}/deploy/tmpfiles.conf" text)
ao_write_installed("${prefix}/lib/tmpfiles.d/account_order.conf" "${text}")

file(READ "${AO_SOURCE_DIR}/conf/config.example.toml" example)
foreach(program ck mysql)
  set(path "${etc}/account_order/${program}.toml")
  if(EXISTS "${root}${path}")
    message(STATUS "Kept: ${root}${path}")
    continue()
  endif()
  ao_replace(text "${example}" "LogPath = \"logs/account_order.log\""
    "LogPath = \"/var/log/account_order/account_order_${program}.log\"")
  ao_replace(text "${text}" "LockDir = \"\"" "LockDir = \"/var/lib/account_order\"")
  ao_replace(text "${text}" "SummaryFile = \"\""
    "SummaryFile = \"/var/lib/account_order/account_order_${program}.json\"")
  string(PREPEND text
    "# ${path}: the configuration of account_order_${program}, read through --config by its\n"
    "# systemd units. It holds passwords: keep it root:account_order 0640.\n\n")
  ao_write_installed("${path}" "${text}")
  file(CHMOD "${root}${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
endforeach()
