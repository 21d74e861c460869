#!/usr/bin/env bash
# The Debian package: built from a finished build tree, it holds exactly the expected files with
# the expected modes and metadata, passes lintian (the tags it keeps are explained in its
# overrides), and its programs run from a scratch root: --version, and --check reading the
# packaged configuration through --config. Also: a by-hand install under another prefix points
# its units at that prefix.
#   package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

deb=$(bash "$source_dir/scripts/package" --build "$build" --out "$work/dist")
[ -f "$deb" ] || fail "no package at '$deb'"
version=$("$build/account_order_ck" --version | awk '{print $2}')
[ "$(basename "$deb")" = "account-order_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "package file named $(basename "$deb")"

# The file list with owners and modes (directories left out).
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $2, $6}' | sort >"$work/files"
sort >"$work/expected" <<'LIST'
-rw-r----- root/root ./etc/account_order/ck.toml
-rw-r----- root/root ./etc/account_order/mysql.toml
-rwxr-xr-x root/root ./usr/bin/account_order_ck
-rwxr-xr-x root/root ./usr/bin/account_order_mysql
-rw-r--r-- root/root ./usr/lib/systemd/system/account_order-failure@.service
-rw-r--r-- root/root ./usr/lib/systemd/system/account_order_ck-once.service
-rw-r--r-- root/root ./usr/lib/systemd/system/account_order_ck-once.timer
-rw-r--r-- root/root ./usr/lib/systemd/system/account_order_ck.service
-rw-r--r-- root/root ./usr/lib/systemd/system/account_order_mysql-once.service
-rw-r--r-- root/root ./usr/lib/systemd/system/account_order_mysql-once.timer
-rw-r--r-- root/root ./usr/lib/systemd/system/account_order_mysql.service
-rw-r--r-- root/root ./usr/lib/sysusers.d/account_order.conf
-rw-r--r-- root/root ./usr/lib/tmpfiles.d/account_order.conf
-rw-r--r-- root/root ./usr/share/account_order/sql/clickhouse/targets.sql
-rw-r--r-- root/root ./usr/share/account_order/sql/mysql/analysis_sources.sql
-rw-r--r-- root/root ./usr/share/account_order/sql/mysql/analysis_targets.sql
-rw-r--r-- root/root ./usr/share/account_order/sql/mysql/run_ledger.sql
-rw-r--r-- root/root ./usr/share/account_order/sql/mysql/subject_sources.sql
-rw-r--r-- root/root ./usr/share/account_order/sql/mysql/velmor_sources.sql
-rw-r--r-- root/root ./usr/share/doc/account-order/CHANGELOG.md.gz
-rw-r--r-- root/root ./usr/share/doc/account-order/README.md.gz
-rw-r--r-- root/root ./usr/share/doc/account-order/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/account-order/config.example.toml
-rw-r--r-- root/root ./usr/share/doc/account-order/copyright
-rw-r--r-- root/root ./usr/share/lintian/overrides/account-order
LIST
diff -u "$work/expected" "$work/files" || fail "file list"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = account-order ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
for dependency in libmariadb3 libcurl4 libtomlplusplus3 libdate-tz3 systemd; do
  field Depends | grep -q "$dependency" || fail "Depends lacks $dependency: $(field Depends)"
done
dpkg-deb --control "$deb" "$work/control"
printf '/etc/account_order/ck.toml\n/etc/account_order/mysql.toml\n' | diff -u - "$work/control/conffiles" ||
  fail "conffiles"
for script in postinst prerm postrm; do
  [ -x "$work/control/$script" ] || fail "no $script"
done

lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 ||
  { cat "$work/lintian"; fail "lintian warnings or errors"; }

# The units name the installed programs and their configuration.
dpkg-deb -x "$deb" "$work/root"
units=$work/root/usr/lib/systemd/system
for program in ck mysql; do
  grep -qx "ExecStart=/usr/bin/account_order_$program --config /etc/account_order/$program.toml" \
    "$units/account_order_$program.service" || fail "ExecStart of account_order_$program.service"
  grep -qx "ExecStart=/usr/bin/account_order_$program --once --config /etc/account_order/$program.toml" \
    "$units/account_order_$program-once.service" || fail "ExecStart of account_order_$program-once.service"
  grep -q '^LogPath = "/var/log/account_order/account_order_'$program'.log"$' \
    "$work/root/etc/account_order/$program.toml" || fail "LogPath of $program.toml"
  grep -q '^SummaryFile = "/var/lib/account_order/account_order_'$program'.json"$' \
    "$work/root/etc/account_order/$program.toml" || fail "SummaryFile of $program.toml"
done

# The programs run from the scratch root and read the configuration they are given.
for program in ck mysql; do
  binary=$work/root/usr/bin/account_order_$program
  [ "$("$binary" --version)" = "account_order_$program $version" ] || fail "$program --version"
  config=$work/root/etc/account_order/$program.toml
  status=0
  (cd "$work" && TZ=Asia/Shanghai "$binary" --check --config "$config") >"$work/check" 2>&1 ||
    status=$?
  grep -qx "ok    configuration $config" "$work/check" || { cat "$work/check"; fail "$program --check"; }
  grep -q "Log.LogPath (/var/log/account_order/account_order_$program.log)" "$work/check" ||
    { cat "$work/check"; fail "$program --check did not read the packaged log path"; }
  # The packaged configuration names no reachable server: the check fails, and says so.
  ((status == 1)) || { cat "$work/check"; fail "$program --check exit status $status"; }
done

# A by-hand install under another prefix: the units point there, configuration in <prefix>/etc.
DESTDIR=$work/opt cmake --install "$build" --prefix /opt/ao >/dev/null
grep -qx "ExecStart=/opt/ao/bin/account_order_ck --once --config /opt/ao/etc/account_order/ck.toml" \
  "$work/opt/opt/ao/lib/systemd/system/account_order_ck-once.service" || fail "prefix /opt/ao"
# and a second install keeps an edited configuration.
echo "# edited" >>"$work/opt/opt/ao/etc/account_order/ck.toml"
DESTDIR=$work/opt cmake --install "$build" --prefix /opt/ao >/dev/null
grep -qx "# edited" "$work/opt/opt/ao/etc/account_order/ck.toml" || fail "install replaced a configuration"
echo ok
