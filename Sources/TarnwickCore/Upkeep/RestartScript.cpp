#include "TarnwickCore/Upkeep/RestartHelper.h"

namespace tarnwick::RestartHelper {

namespace {

// Single quotes keep every character of the path literal to the shell.
QString shellQuoted(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Runs as /bin/sh -c with $0 = tarnwick-update and the plan's eight values as $1 to $8. The
// install lock, when handed over, is descriptor 3: it stays open here until the script ends
// and is closed for the engine and the opener, which may outlive the script.
const char* const body = R"SH(
pid=$1 engine=$2 home=$3 bundle=$4 mode=$5 log=$6 opener=$7 version=$8

# The log is the person's alone, as the application writes it: created with mode 0600, never
# written through a symbolic link, and each line one appending write.
note() {
    printf '{"at":"%s","code":"%s","event":"%s","reason":"%s","trigger":"%s","version":"%s"}\n' \
        "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$2" "$1" "${3:-}" "$mode" "$version" 2>/dev/null |
        (umask 077 && exec dd of="$log" oflag=append,nofollow conv=notrunc bs=4096 \
            iflag=fullblock status=none) 2>/dev/null
}

reopen() {
    case $mode in
    restart) "$opener" "$bundle" >/dev/null 2>&1 3>&- ;;
    background) "$opener" -g "$bundle" --args --background >/dev/null 2>&1 3>&- ;;
    esac
}

# An engine that ignores the termination signal is killed after a grace period, so that the
# script cannot hang holding the install lock. The kill follows a kill -0 that found it at once:
# an engine that already ended may have been waited for, and its number given to a stranger.
stop() {
    kill -TERM "$1" 2>/dev/null
    grace=0
    while kill -0 "$1" 2>/dev/null; do
        grace=$((grace + 1))
        if [ "$grace" -ge 50 ]; then
            kill -KILL "$1" 2>/dev/null
            return
        fi
        sleep 0.2
    done
}

checks=0
while kill -0 "$pid" 2>/dev/null; do
    checks=$((checks + 1))
    if [ "$checks" -ge 600 ]; then
        note update_install failed app-still-running
        exit 1
    fi
    sleep 0.1
done

note update_install started

if ! tmp=$(mktemp "${TMPDIR:-/tmp}/tarnwick-update.XXXXXX" 2>/dev/null); then
    note update_install failed no-temp-file
    reopen
    exit 1
fi

tries=0 rc=0 timedout=0 status=
while :; do
    TARNWICK_HOME=$home "$engine" full maintain app >"$tmp" 2>/dev/null 3>&- &
    child=$!
    checks=0
    while kill -0 "$child" 2>/dev/null; do
        checks=$((checks + 1))
        if [ "$checks" -ge 4500 ]; then
            timedout=1
            stop "$child"
            break
        fi
        sleep 0.2
    done
    wait "$child"
    rc=$?
    status=$("$extract" -extract status raw -o - "$tmp" 2>/dev/null) || status=
    if [ "$timedout" -eq 0 ] && [ "$status" = busy ] && [ "$tries" -lt 20 ]; then
        tries=$((tries + 1))
        sleep 15
    else
        break
    fi
done

result=$("$extract" -extract app.result raw -o - "$tmp" 2>/dev/null) || result=
rm -f "$tmp"
case $result in
*[!a-z-]*) result=other ;;
esac

if [ "$timedout" -eq 1 ]; then
    note update_install timeout engine-timeout
elif [ "$rc" -eq 0 ] && { [ "$result" = updated ] || [ "$result" = current ]; }; then
    note update_install installed
elif [ "$status" = busy ]; then
    note update_install failed busy
else
    note update_install failed "${result:-engine-failed}"
fi

reopen
)SH";

} // namespace

QString script(const QString& extractor) {
    return QStringLiteral("set -u\nextract=") + shellQuoted(extractor) + QString::fromUtf8(body);
}

} // namespace tarnwick::RestartHelper
