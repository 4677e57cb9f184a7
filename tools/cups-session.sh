#!/usr/bin/env bash
# Sourced by the test run: a private CUPS scheduler for this run only, with a
# PDF printer "KinloomPDF" (cups-pdf) as its default, reached by Wine through
# CUPS_SERVER. Nothing under /etc/cups is changed; the scheduler is stopped by
# the id this run started it with (kinloom_cups_stop). The set-up installs
# cupsd and cups-pdf: when either is missing, or the scheduler or the printer
# does not come up, kinloom_cups_start fails and so does the run.
kinloom_cups_pid=""
kinloom_cups_dir=""
kinloom_cups_start() {
    local missing=""
    command -v cupsd >/dev/null 2>&1 || missing="cupsd"
    [ -x /usr/lib/cups/backend/cups-pdf ] || missing="$missing the cups-pdf backend"
    command -v lpadmin >/dev/null 2>&1 || missing="$missing lpadmin"
    local ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
    [ -f "$ppd" ] || missing="$missing $ppd"
    if [ -n "$missing" ]; then
        echo "[cups] no PDF printer for the print tests: missing $missing (tools/setup.sh installs them)" >&2
        return 1
    fi
    kinloom_cups_dir="$(mktemp -d /tmp/kinloom-cups.XXXXXX)"
    local d="$kinloom_cups_dir"
    mkdir -p "$d/etc/ppd" "$d/spool/tmp" "$d/state/certs" "$d/cache" "$d/log"
    chmod 0755 "$d" "$d/spool"; chmod 1777 "$d/spool/tmp"
    cat >"$d/etc/cupsd.conf" <<CONF
Listen $d/cups.sock
LogLevel warn
WebInterface No
Browsing No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    cat >"$d/etc/cups-files.conf" <<CONF
ServerRoot $d/etc
RequestRoot $d/spool
StateDir $d/state
CacheDir $d/cache
TempDir $d/spool/tmp
ErrorLog $d/log/error_log
AccessLog $d/log/access_log
PageLog $d/log/page_log
CONF
    cupsd -f -c "$d/etc/cupsd.conf" -s "$d/etc/cups-files.conf" >"$d/log/cupsd.out" 2>&1 &
    kinloom_cups_pid=$!
    local i
    for i in $(seq 1 100); do [ -S "$d/cups.sock" ] && break; sleep 0.1; done
    if [ ! -S "$d/cups.sock" ]; then
        echo "[cups] the scheduler did not start (see $d/log)" >&2
        return 1
    fi
    export CUPS_SERVER="$d/cups.sock"
    if ! { lpadmin -h "$CUPS_SERVER" -p KinloomPDF -E -v cups-pdf:/ -P "$ppd" >/dev/null 2>&1 &&
        lpadmin -h "$CUPS_SERVER" -d KinloomPDF >/dev/null 2>&1; }; then
        echo "[cups] the PDF printer could not be added (see $d/log)" >&2
        return 1
    fi
}
kinloom_cups_stop() {
    [ -n "$kinloom_cups_pid" ] && kill "$kinloom_cups_pid" >/dev/null 2>&1 && wait "$kinloom_cups_pid" 2>/dev/null
    kinloom_cups_pid=""
    [ -n "$kinloom_cups_dir" ] && rm -rf "$kinloom_cups_dir"
    kinloom_cups_dir=""
}
