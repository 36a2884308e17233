// The update runner as a POSIX sh script. Values go in as single-quoted literals (a quote inside
// is closed, escaped and reopened), so no path can change what the script does; the script only
// ends processes it finds by id whose program file is the installed or the old launcher and
// which belong to this user, never by name and never whole trees.
#include <fmt/format.h>

#include "platform/update_runner.hpp"

namespace quorvane::platform {

std::string sh_quote(std::string_view value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'')
            out += "'\\''";
        else
            out.push_back(c);
    }
    out += "'";
    return out;
}

std::string restart_script_text(const std::filesystem::path& product_exe,
                                const std::filesystem::path& install_dir) {
    return fmt::format("#!/bin/sh\ncd {} || exit 1\nexec {} --post-update\n",
                       sh_quote(install_dir.string()), sh_quote(product_exe.string()));
}

namespace {

// The steps after the values. Every message goes through `log`; `fail_with` records the failure
// that makes the update count as not done.
constexpr std::string_view runner_body = R"SH(
UnlockTimeoutSec=30
BackupDir=$(dirname -- "$BackupExe")
SelfPath=$0
Failure=

# One line of updater.log in the launcher's form, ended by CR LF.
log() {
    printf '%s [update] %s\r\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$1" >>"$Log" 2>/dev/null
}

now() { date +%s; }

# Alive and not a zombie.
pid_alive() {
    [ -r "/proc/$1/stat" ] || return 1
    state=$(sed -n 's/^.*) \(.\).*$/\1/p' "/proc/$1/stat" 2>/dev/null)
    [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# This user's processes whose program file is one of the given files (a replaced file shows as
# "<path> (deleted)").
pids_running() {
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        [ "$pid" = "$$" ] && continue
        [ -O "$dir" ] || continue
        exe=$(readlink "$dir/exe" 2>/dev/null) || continue
        for wanted in "$@"; do
            case "$exe" in
                "$wanted" | "$wanted (deleted)") echo "$pid"; break ;;
            esac
        done
    done
}

# Whether a process of this user runs the installed launcher's file. Asked after every start, so
# it uses builtins only: a program started per process made each look take seconds.
launcher_running() {
    for dir in /proc/[0-9]*; do
        [ -O "$dir" ] && [ "$dir/exe" -ef "$ProductExe" ] && return 0
    done
    return 1
}

# Copies through a temporary file and a rename, so the target is never half written.
copy_with_unlock_retry() {
    deadline=$(($(now) + UnlockTimeoutSec))
    attempt=0
    while :; do
        attempt=$((attempt + 1))
        mkdir -p -- "$(dirname -- "$2")" 2>/dev/null
        if message=$( { cp -f -- "$1" "$2.copy-$$" && mv -f -- "$2.copy-$$" "$2"; } 2>&1); then
            log "$3 ok on attempt $attempt"
            return 0
        fi
        rm -f -- "$2.copy-$$" 2>/dev/null
        log "$3 attempt $attempt failed: $message"
        if [ "$(now)" -ge "$deadline" ]; then
            Failure="$3 failed after unlock retries: $message"
            return 1
        fi
        sleep 0.5
    done
}

sha512_base64() {
    hex=$(sha512sum -b <"$1" | cut -c1-128) || return 1
    escaped=
    while [ -n "$hex" ]; do
        byte=${hex%"${hex#??}"}
        hex=${hex#??}
        escaped="$escaped\\$(printf '%03o' "0x$byte")"
    done
    printf "$escaped" | base64 -w0
}

restore_backup() {
    if [ ! -e "$BackupExe" ]; then
        log "rollback skip ($1): no backup at $BackupExe"
        return 1
    fi
    log "rollback ($1): restoring $BackupExe -> $ProductExe"
    if copy_with_unlock_retry "$BackupExe" "$ProductExe" rollback-copy; then
        return 0
    fi
    log "rollback FAILED: $Failure"
    return 1
}

# Starts the installed launcher in the background, its output discarded, with "$@" before it (for
# example setsid); Started holds its process id. Without job control a background job leads no
# process group, so setsid makes the new session in place and the id stays the launcher's own.
# Fails with the reason in Message when the install folder cannot be entered.
start_launcher() {
    Started=
    Message=$(cd -- "$InstallDir" 2>&1) || return 1
    (cd -- "$InstallDir" && exec "$@" "$ProductExe" --post-update) </dev/null >/dev/null 2>&1 &
    Started=$!
}

# After the pause: fails with the reason in Message when the launcher started last has ended
# (its exit status: 126 and 127 are what a failed exec leaves).
start_ended() {
    pid_alive "$Started" && return 1
    wait "$Started"
    code=$?
    case $code in
        126) Message="exit code 126 (could not be executed)" ;;
        127) Message="exit code 127 (not found)" ;;
        *)
            if [ "$code" -gt 128 ]; then
                Message="ended by signal $((code - 128))"
            else
                Message="exit code $code"
            fi
            ;;
    esac
}

launch_product() {
    if [ ! -e "$ProductExe" ]; then
        log "launch skip ($1): missing $ProductExe"
        return 1
    fi
    attempt=1
    while [ "$attempt" -le 5 ]; do
        log "launch attempt $attempt ($1)"
        if ! start_launcher setsid; then
            log "launch attempt $attempt failed: $Message"
        else
            sleep 2
            if launcher_running; then
                log "launch ok via setsid on attempt $attempt"
                return 0
            fi
            if start_ended; then
                log "launch attempt $attempt failed: $Message"
            elif ! start_launcher; then
                log "launch attempt $attempt failed: $Message"
            else
                sleep 1.5
                if launcher_running; then
                    log "launch ok via direct start on attempt $attempt"
                    return 0
                fi
                start_ended && log "launch attempt $attempt failed: $Message"
            fi
        fi
        sleep 1
        attempt=$((attempt + 1))
    done
    printf '%s' "$RestartText" >"$RestartScript" 2>/dev/null
    chmod 0755 "$RestartScript" 2>/dev/null
    log "restart script fallback: $RestartScript"
    (cd -- "$InstallDir" && exec setsid -f sh "$RestartScript") </dev/null >/dev/null 2>&1
    sleep 1.5
    launcher_running
}

write_shortcut() {
    folder=$(dirname -- "$1")
    [ -d "$folder" ] || return 0
    if message=$( { printf '%s' "$ShortcutText" >"$1.new-$$" && chmod 0755 "$1.new-$$" &&
        mv -f -- "$1.new-$$" "$1"; } 2>&1); then
        log "shortcut $1"
    else
        rm -f -- "$1.new-$$" 2>/dev/null
        log "shortcut skip $1 : $message"
    fi
}

run_update() {
    log "waiting for pid $PidToWait"
    started=$(now)
    while pid_alive "$PidToWait"; do
        if [ $(($(now) - started)) -ge 60 ]; then
            log "pid $PidToWait still alive after 60s - forcing kill"
            break
        fi
        sleep 0.3
    done

    log "stopping launcher processes"
    for pid in $(pids_running "$ProductExe" "$OldExe"); do
        kill -KILL "$pid" 2>/dev/null
    done
    sleep 2

    mkdir -p -- "$BackupDir" 2>/dev/null
    if [ -e "$ProductExe" ]; then
        copy_with_unlock_retry "$ProductExe" "$BackupExe" backup || return 1
    else
        log "no existing product exe to backup"
    fi

    mkdir -p -- "$InstallDir" 2>/dev/null
    log "running installer into $InstallDir"
    sh "$Installer" --prefix="$InstallDir" --skip-license --exclude-subdir </dev/null >/dev/null 2>&1
    code=$?
    log "installer exit $code"
    if [ "$code" -ne 0 ]; then
        Failure="installer exit $code"
        return 1
    fi

    if [ ! -e "$ProductExe" ]; then
        Failure="missing product exe at $ProductExe after install"
        return 1
    fi
    log "installed exe size=$(wc -c <"$ProductExe" | tr -d ' ')"

    if [ -n "$ExpectedSha512" ]; then
        got=$(sha512_base64 "$ProductExe")
        lower_got=$(printf '%s' "$got" | tr 'A-Z' 'a-z')
        lower_expected=$(printf '%s' "$ExpectedSha512" | tr 'A-Z' 'a-z')
        if [ "$lower_got" != "$lower_expected" ]; then
            Failure="installed exe SHA-512 mismatch (got $got)"
            return 1
        fi
        log "installed exe SHA-512 ok"
    else
        log "WARNING: no expected exe SHA-512 - skipping install hash check"
    fi
    return 0
}

Updated=False
Launched=False
if run_update; then
    Updated=True
    sleep 3
    if launcher_running; then
        log "launcher already running after install"
    fi
    write_shortcut "$DesktopShortcut"
    write_shortcut "$MenuShortcut"
else
    log "ERROR: $Failure"
    restore_backup error
fi

if [ "$Updated" = True ]; then
    if launcher_running; then
        Launched=True
        log "skip Launch-Product - already running"
    elif launch_product updated; then
        Launched=True
    fi
    if [ "$Launched" = False ]; then
        log "launch detection failed after update - keeping new exe, fire-and-forget relaunch"
        if ! start_launcher setsid; then
            log "fire-and-forget launch failed: $Message"
        fi
    elif [ -e "$BackupExe" ]; then
        rm -f -- "$BackupExe"
        log "removed backup after successful launch"
    fi
elif [ -e "$ProductExe" ]; then
    launch_product unchanged && Launched=True
elif [ -e "$BackupExe" ]; then
    if restore_backup missing-product; then
        launch_product restored-backup && Launched=True
    fi
else
    log "ERROR: no exe to launch"
fi

if [ -e "$Installer" ]; then
    rm -f -- "$Installer"
    log "removed installer $Installer"
fi
log "done updated=$Updated launched=$Launched"
rm -f -- "$SelfPath"
)SH";

}  // namespace

std::string update_runner_script(const RunnerValues& v) {
    std::string head = "#!/bin/sh\n# Update runner of the Project Quorvane launcher.\n";
    auto assign = [&](std::string_view name, std::string_view value) {
        head += fmt::format("{}={}\n", name, sh_quote(value));
    };
    assign("Log", v.log.string());
    assign("Installer", v.installer.string());
    assign("InstallDir", v.install_dir.string());
    assign("ProductExe", v.product_exe.string());
    assign("BackupExe", v.backup_exe.string());
    head += fmt::format("PidToWait={}\n", v.pid_to_wait);
    assign("ExpectedSha512", v.expected_sha512);
    assign("OldExe", v.old_exe.string());
    assign("RestartScript", v.restart_script.string());
    assign("RestartText", v.restart_text);
    assign("MenuShortcut", v.menu_shortcut.string());
    assign("DesktopShortcut", v.desktop_shortcut.string());
    assign("ShortcutText", v.shortcut_text);
    return head + std::string(runner_body);
}

}  // namespace quorvane::platform
