#!/usr/bin/env python3
"""Checks the installed layout: the Debian package that `make package`
builds, and an install of a build tree into a staged root.

    check_package.py contents --deb-dir DIR --version V  files, modes, the programs run
                              (sealdesk as a user, in that user's own folder)
    check_package.py lint     --deb-dir DIR --version V  lintian
    check_package.py metadata --deb-dir DIR --version V  menu entry, AppStream, changelog
    check_package.py destdir  --build-dir DIR --cmake CMAKE
                              cmake --install with DESTDIR writes nothing else

Exit status 0: passed; 1: failed; 77: skipped because the package or a tool
is missing. Under CI (CI set) nothing may be missing: that fails instead."""
import argparse
import gzip
import io
import os
import pwd
import re
import shutil
import signal
import stat
import subprocess
import sys
import tarfile
import tempfile
import time
import xml.etree.ElementTree as ET
from dataclasses import dataclass
from pathlib import Path

APP_ID = "org.vexabox.sealdesk"
SKIPPED = 77

# Every file of the installed tree, relative to the prefix: a program
# (0755), data (0644, read-only for all but root) or a link with its exact
# target. Nothing else may be there, at the prefix's root least of all.
LAYOUT = {
    "bin/sealdesk": ("link", "../lib/sealdesk/sealdesk"),
    "bin/sealtool": ("link", "../lib/sealdesk/sealtool"),
    "lib/sealdesk/sealdesk": ("program", None),
    "lib/sealdesk/sealtool": ("program", None),
    "lib/sealdesk/sealtool.exe": ("link", "sealtool"),
    "lib/sealdesk/Quiet.exe": ("program", None),
    "share/sealdesk/Message.txt": ("data", None),
    "share/sealdesk/Help/Help.html": ("data", None),
    "share/sealdesk/System/xlist.bat": ("data", None),
    "share/sealdesk/System/Sight.cur": ("data", None),
    f"share/applications/{APP_ID}.desktop": ("data", None),
    f"share/metainfo/{APP_ID}.metainfo.xml": ("data", None),
    f"share/icons/hicolor/64x64/apps/{APP_ID}.png": ("data", None),
    f"share/icons/hicolor/256x256/apps/{APP_ID}.png": ("data", None),
    "share/man/man1/sealdesk.1.gz": ("data", None),
    "share/man/man1/sealtool.1.gz": ("data", None),
    "share/doc/sealdesk/copyright": ("data", None),
    "share/doc/sealdesk/changelog.gz": ("data", None),
}
MODES = {"program": 0o755, "data": 0o644, "dir": 0o755}
ELF_PROGRAMS = ["lib/sealdesk/sealdesk", "lib/sealdesk/sealtool"]
DESKTOP_FILE = f"share/applications/{APP_ID}.desktop"
METAINFO_FILE = f"share/metainfo/{APP_ID}.metainfo.xml"

# The descriptive texts the package ships: none may claim that only the
# peer opens a sealed message (the sender shares the box's key and opens it
# too).
DESCRIBING_FILES = ["share/sealdesk/Help/Help.html", METAINFO_FILE, "share/man/man1/sealdesk.1.gz",
                    "share/man/man1/sealtool.1.gz"]
ONLY_THE_PEER = re.compile(r"\bonly\s+(by\s+)?(that|the)\s+peer\b|\bnobody\s+but\s+(that|the)\s+peer\b",
                           re.IGNORECASE)


def claims_only_the_peer(text):
    """Whether the text (markup stripped) says only the peer can open a message."""
    return ONLY_THE_PEER.search(re.sub(r"<[^>]*>", " ", text)) is not None


# lintian tags accepted on the package, each with the reason; none so far.
ACCEPTED_LINTIAN_TAGS = {}


class Checker:
    """Collects the faults of one run, so that all of them are reported."""

    def __init__(self):
        self.faults = []
        self.missing = []

    def check(self, ok, message):
        if not ok:
            self.faults.append(message)
        return ok

    def tool(self, name):
        """The tool's path, or None (noted as missing) when not installed."""
        path = shutil.which(name)
        note = f"{name} (scripts/install-deps installs it)"
        if path is None and note not in self.missing:
            self.missing.append(note)
        return path

    def finish(self):
        for fault in self.faults:
            print(f"FAIL: {fault}")
        if self.faults:
            return 1
        if self.missing:
            missing = "; ".join(self.missing)
            if os.environ.get("CI"):
                print(f"FAIL: missing under CI: {missing}")
                return 1
            print(f"SKIPPED: missing: {missing}")
            return SKIPPED
        print("passed")
        return 0


@dataclass
class Entry:
    kind: str  # "dir", "file", "link" or "other"
    mode: int
    target: str = None
    owner: str = None


def tree_from_deb(deb):
    """The package's files as dpkg would install them: path -> Entry."""
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], check=True, capture_output=True).stdout
    entries = {}
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        for member in tar.getmembers():
            name = os.path.normpath(member.name)
            if name == ".":
                continue
            kind = ("dir" if member.isdir() else "link" if member.issym() else
                    "file" if member.isreg() else "other")
            entries[name] = Entry(kind, stat.S_IMODE(member.mode), member.linkname if member.issym() else None,
                                  f"{member.uname}/{member.gname}")
    return entries


def tree_from_dir(root):
    """The files under root: path relative to root -> Entry."""
    entries = {}
    for dirpath, dirnames, filenames in os.walk(root):
        for name in dirnames + filenames:
            path = Path(dirpath, name)
            st = path.lstat()
            kind = ("dir" if stat.S_ISDIR(st.st_mode) else "link" if stat.S_ISLNK(st.st_mode) else
                    "file" if stat.S_ISREG(st.st_mode) else "other")
            entries[str(path.relative_to(root))] = Entry(kind, stat.S_IMODE(st.st_mode),
                                                         os.readlink(path) if kind == "link" else None)
    return entries


def check_layout(checker, entries, prefix):
    """Checks the tree against LAYOUT; prefix is relative to the tree's root.
    Outside the prefix only the folders leading to it may exist."""
    seen = set()
    for path, entry in sorted(entries.items()):
        if path != prefix and not path.startswith(prefix + "/"):
            checker.check(entry.kind == "dir" and prefix.startswith(path + "/"),
                          f"/{path}: outside the prefix /{prefix}")
            continue
        if entry.kind == "dir":
            checker.check(entry.mode == MODES["dir"], f"/{path}: folder mode {entry.mode:o}, not 755")
            continue
        relative = path[len(prefix) + 1:]
        if relative not in LAYOUT:
            where = "at the prefix's root" if "/" not in relative else "not in the layout"
            checker.check(False, f"/{path}: unexpected file {where}")
            continue
        seen.add(relative)
        kind, target = LAYOUT[relative]
        if kind == "link":
            if checker.check(entry.kind == "link", f"/{path}: not a link"):
                checker.check(entry.target == target, f"/{path}: links to {entry.target}, not {target}")
        elif checker.check(entry.kind == "file", f"/{path}: not a plain file"):
            checker.check(entry.mode == MODES[kind],
                          f"/{path}: mode {entry.mode:o}, not {MODES[kind]:o} for {kind}")
    for relative in sorted(set(LAYOUT) - seen):
        checker.check(False, f"/{prefix}/{relative}: missing")


def check_icons(checker, prefix_dir):
    """Each icon's pixel size is the one its folder names."""
    for icon in sorted(prefix_dir.glob("share/icons/hicolor/*/apps/*.png")):
        header = icon.read_bytes()[:24]
        size = f"{int.from_bytes(header[16:20], 'big')}x{int.from_bytes(header[20:24], 'big')}"
        folder = icon.parent.parent.name
        checker.check(header[:8] == b"\x89PNG\r\n\x1a\n" and size == folder,
                      f"{icon}: {size} in the folder {folder}")


def check_programs(checker, prefix_dir, stripped):
    """The programs are ELF files (without symbol tables in the package), and
    sealtool runs through its command link."""
    for relative in ELF_PROGRAMS:
        path = prefix_dir / relative
        if not path.is_file():
            continue  # reported by check_layout
        checker.check(path.read_bytes()[:4] == b"\x7fELF", f"{path}: not an ELF program")
        readelf = checker.tool("readelf") if stripped else None
        if readelf:
            sections = subprocess.run([readelf, "-S", "--wide", path], capture_output=True, text=True).stdout
            checker.check(".symtab" not in sections, f"{path}: not stripped")
    sealtool = prefix_dir / "bin/sealtool"
    if sealtool.exists():
        run = subprocess.run([sealtool, "help"], capture_output=True, text=True, timeout=60)
        checker.check(run.returncode == 0 and "box seal" in run.stderr,
                      f"{sealtool} help: status {run.returncode}, error output:\n{run.stderr}")


# --- The installed sealdesk at run time --------------------------------------
# The per-user program directory under HOME, and what its first start puts
# there: the shipped files (owner-only copies) and links to the programs.
USER_DIR = ".local/share/sealdesk"
SHIPPED_FILES = ["Message.txt", "System/xlist.bat", "System/Sight.cur", "Help/Help.html"]
LINKED_PROGRAMS = ["sealtool.exe", "sealtool", "Quiet.exe"]
START_WAIT = 60
CLOSE_WAIT = 120


def unprivileged(checker):
    """The command prefix that runs a program as an unprivileged user, and
    that user's (uid, gid): as root the user nobody through setpriv, else
    the caller as is. None when it cannot be had (noted)."""
    if os.geteuid() != 0:
        return [], (os.getuid(), os.getgid())
    setpriv = checker.tool("setpriv")
    if setpriv is None:
        return None
    try:
        nobody = pwd.getpwnam("nobody")
    except KeyError:
        checker.missing.append("the user nobody")
        return None
    ids = (nobody.pw_uid, nobody.pw_gid)
    return [setpriv, f"--reuid={ids[0]}", f"--regid={ids[1]}", "--clear-groups", "--"], ids


def catches_signal(pid, signum):
    """Whether the process has its handler for the signal installed."""
    try:
        status = Path(f"/proc/{pid}/status").read_text()
    except OSError:
        return False
    for line in status.splitlines():
        if line.startswith("SigCgt:"):
            return bool(int(line.split()[1], 16) & (1 << (signum - 1)))
    return False


def entries(folder):
    """The names in a folder, sorted; none when it is no folder."""
    return sorted(p.name for p in folder.iterdir()) if folder.is_dir() else []


def run_desk_once(checker, command, env, cwd, during):
    """Starts sealdesk, runs during(process) once it catches SIGTERM, then
    ends it with SIGTERM as a session end does. Returns its standard error,
    or None when it did not come up or end cleanly."""
    process = subprocess.Popen(command, env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    deadline = time.monotonic() + START_WAIT
    while not catches_signal(process.pid, signal.SIGTERM) and process.poll() is None:
        if time.monotonic() > deadline:
            break
        time.sleep(0.05)
    if not checker.check(process.poll() is None and catches_signal(process.pid, signal.SIGTERM),
                         f"installed sealdesk did not come up (status {process.poll()})"):
        process.kill()
        print(process.communicate()[1].decode(errors="replace"))
        return None
    during(process)
    process.send_signal(signal.SIGTERM)
    try:
        _, stderr = process.communicate(timeout=CLOSE_WAIT)
    except subprocess.TimeoutExpired:
        process.kill()
        _, stderr = process.communicate()
    stderr = stderr.decode(errors="replace")
    if not checker.check(process.returncode == 0, f"installed sealdesk: status {process.returncode} at SIGTERM"):
        print(stderr)
        return None
    return stderr


def run_installed_desk(checker, prefix_dir):
    """Starts the installed sealdesk from the unpacked root as an unprivileged
    user with a temporary HOME on the offscreen platform, and checks that it
    comes up in its per-user folder ($XDG_DATA_HOME/sealdesk) and leaves the
    installed files as they were: the first start makes the folder (0700)
    with the shipped files and the program links; a key made there with the
    installed sealtool and the user's own changes outlive a second start; the
    close scrubs the work files there."""
    as_user = unprivileged(checker)
    if as_user is None:
        return
    command_prefix, (uid, gid) = as_user
    root = prefix_dir.parent
    programs = Path(os.path.realpath(prefix_dir / "lib/sealdesk"))
    with tempfile.TemporaryDirectory() as temp:
        temp = Path(temp)
        home, runtime = temp / "home", temp / "runtime"
        for folder in (home, runtime):
            folder.mkdir(mode=0o700)
            os.chown(folder, uid, gid)
        # The unprivileged user reaches the programs and its folders.
        for folder in (root, temp):
            os.chmod(folder, 0o755)
        installed = tree_from_dir(root)
        env = {"HOME": str(home), "XDG_RUNTIME_DIR": str(runtime), "QT_QPA_PLATFORM": "offscreen",
               "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
        desk = command_prefix + [str(prefix_dir / "bin/sealdesk")]
        tool = command_prefix + [str(prefix_dir / "bin/sealtool")]
        folder = home / USER_DIR

        # First start: the folder made for the user alone, filled.
        stderr = run_desk_once(checker, desk, env, temp, lambda process: None)
        if stderr is None:
            return
        checker.check(f"sealdesk: program directory {folder}\n" in stderr,
                      f"no line naming the program directory on standard error:\n{stderr}")
        if not checker.check(folder.is_dir(), f"{folder}: not made"):
            return
        st = folder.stat()
        checker.check(stat.S_IMODE(st.st_mode) == 0o700 and st.st_uid == uid,
                      f"{folder}: mode {stat.S_IMODE(st.st_mode):o}, owner {st.st_uid}")
        for name in SHIPPED_FILES:
            copy, shipped = folder / name, prefix_dir / "share/sealdesk" / name
            if checker.check(copy.is_file() and not copy.is_symlink(), f"{copy}: not copied"):
                checker.check(stat.S_IMODE(copy.stat().st_mode) == 0o600, f"{copy}: not owner-only")
                checker.check(copy.read_bytes() == shipped.read_bytes(), f"{copy}: not the shipped file")
        checker.check((folder / "Message.txt").stat().st_size == 0, "Message.txt: not empty")
        for name in LINKED_PROGRAMS:
            link = folder / name
            checker.check(link.is_symlink() and os.readlink(link) == str(programs / name),
                          f"{link}: not a link to {programs / name}")

        # A key made there with the installed tool; the user's own changes.
        made = subprocess.run(tool + ["new-identity", "-name", "alice"], env=env, cwd=folder, capture_output=True,
                              text=True)
        checker.check(made.returncode == 0, f"sealtool new-identity: status {made.returncode}\n{made.stderr}")
        keys = entries(folder / ".UserKeys")
        checker.check("alice" in keys, f"the key did not land in {folder}/.UserKeys: {keys}")
        work, help_page = folder / "MessageOut.txt", folder / "Help/Help.html"
        work.write_text("a plain message")
        help_page.write_text("my own notes")
        for path in (work, help_page):
            os.chown(path, uid, gid)

        # Second start: all of it kept. The shipped list command runs as
        # sealdesk runs it (in the folder, the folder first on PATH) and
        # reaches the tool through the link; the close scrubs its output
        # and the work file.
        def listed(process):
            run_env = dict(env, PATH=f"{folder}:{env['PATH']}")
            run = subprocess.run(command_prefix + ["/bin/sh", "System/xlist.bat"], env=run_env, cwd=folder,
                                 capture_output=True, text=True)
            listing = (folder / "ListKeys.txt").read_text() if (folder / "ListKeys.txt").is_file() else ""
            checker.check(run.returncode == 0 and "alice" in listing,
                          f"System/xlist.bat: status {run.returncode}, listing:\n{listing}{run.stderr}")

        if run_desk_once(checker, desk, env, temp, listed) is None:
            return
        checker.check(entries(folder / ".UserKeys") == keys, "the keys changed at the second start")
        checker.check((folder / "ListKeys.txt").read_bytes() == b"", "ListKeys.txt: not scrubbed at the close")
        checker.check(help_page.read_text() == "my own notes", "the user's Help.html was overwritten")
        checker.check(work.read_bytes() == b"", f"{work}: not scrubbed at the close")
        checker.check(tree_from_dir(root) == installed, "the installed files changed")


def debian_arch():
    return subprocess.run(["dpkg", "--print-architecture"], check=True, capture_output=True,
                          text=True).stdout.strip()


def find_deb(checker, deb_dir, version):
    """The package `make package` left in deb_dir, or None (noted)."""
    if checker.tool("dpkg") is None or checker.tool("dpkg-deb") is None:
        return None
    deb = Path(deb_dir) / f"sealdesk_{version}_{debian_arch()}.deb"
    if not deb.is_file():
        checker.missing.append(f"the package {deb} (make package builds it)")
        return None
    return deb


def unpack(deb, root):
    subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    return Path(root) / "usr"


def check_contents(checker, deb, version):
    entries = tree_from_deb(deb)
    check_layout(checker, entries, "usr")
    for path, entry in sorted(entries.items()):
        checker.check(entry.owner == "root/root", f"/{path}: owned by {entry.owner}")

    arch = debian_arch()
    fields = {}
    for name in ["Package", "Version", "Architecture", "Depends"]:
        fields[name] = subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True,
                                      text=True).stdout.strip()
    checker.check(fields["Package"] == "sealdesk", f"Package: {fields['Package']}")
    checker.check(fields["Version"] == version, f"Version: {fields['Version']}, not {version}")
    checker.check(fields["Architecture"] == arch, f"Architecture: {fields['Architecture']}, not {arch}")
    # Computed from the programs: the libraries they link must be there.
    for library in ["libsodium", "libqt6widgets6", "libzip"]:
        checker.check(library in fields["Depends"], f"Depends lacks {library}: {fields['Depends']}")

    with tempfile.TemporaryDirectory() as root:
        prefix_dir = unpack(deb, root)
        check_icons(checker, prefix_dir)
        check_programs(checker, prefix_dir, stripped=True)
        run_installed_desk(checker, prefix_dir)


def check_lint(checker, deb):
    lintian = checker.tool("lintian")
    if lintian is None:
        return
    command = [lintian, "--fail-on", "error,warning", "--display-info"]
    if ACCEPTED_LINTIAN_TAGS:
        command += ["--suppress-tags", ",".join(ACCEPTED_LINTIAN_TAGS)]
    run = subprocess.run(command + [deb], capture_output=True, text=True)
    print(run.stdout + run.stderr)
    checker.check(run.returncode == 0, f"lintian: status {run.returncode}")


def desktop_entry(path):
    """The keys of the [Desktop Entry] group."""
    keys, group = {}, None
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("["):
            group = line.strip()
        elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            keys[key.strip()] = value.strip()
    return keys


def check_metadata(checker, deb, version):
    with tempfile.TemporaryDirectory() as root:
        prefix_dir = unpack(deb, root)
        desktop = prefix_dir / DESKTOP_FILE
        metainfo = prefix_dir / METAINFO_FILE
        if not checker.check(desktop.is_file() and metainfo.is_file(), "menu entry or metadata missing"):
            return

        # The menu entry finds the program on PATH and the icon by name.
        entry = desktop_entry(desktop)
        command = entry.get("Exec", "").split()
        checker.check(command[:1] == ["sealdesk"], f"Exec={entry.get('Exec')}: not the command sealdesk")
        checker.check(entry.get("Icon") == APP_ID, f"Icon={entry.get('Icon')}: not {APP_ID}")
        checker.check(entry.get("Name") == "Vexa Box Encryption", f"Name={entry.get('Name')}")
        for key, value in entry.items():
            checker.check(not re.search(r'(^|[\s";=])/', value), f"{key}={value}: an absolute path")
        checker.check((prefix_dir / "bin/sealdesk").is_symlink(), "Exec: no sealdesk in bin")
        checker.check(any(prefix_dir.glob(f"share/icons/hicolor/*/apps/{APP_ID}.png")), "Icon: no such icon")

        component = ET.parse(metainfo).getroot()
        checker.check(component.findtext("id") == APP_ID, f"metainfo id: {component.findtext('id')}")
        launchable = component.findtext("launchable[@type='desktop-id']")
        checker.check(launchable == desktop.name, f"metainfo launchable: {launchable}")
        release = component.find("releases/release")
        newest = release.get("version") if release is not None else None
        checker.check(newest == version, f"metainfo: newest release {newest}, not {version}")

        description = subprocess.run(["dpkg-deb", "-f", deb, "Description"], capture_output=True,
                                     text=True).stdout
        texts = {"Description": description}
        for name in DESCRIBING_FILES:
            path = prefix_dir / name
            opener = gzip.open if name.endswith(".gz") else open
            with opener(path, "rt", encoding="utf-8") as text:
                texts[name] = text.read()
        for name, text in texts.items():
            checker.check(not claims_only_the_peer(text), f"{name}: says only the peer can open a message")

        with gzip.open(prefix_dir / "share/doc/sealdesk/changelog.gz", "rt", encoding="utf-8") as changelog:
            head = changelog.readline().strip()
        checker.check(head.startswith(f"sealdesk ({version})"),
                      f"changelog: newest entry '{head}', not version {version}")

        validators = [("desktop-file-validate", [desktop]), ("appstreamcli", ["validate", "--no-net", metainfo]),
                      ("appstreamcli", ["validate-tree", "--no-net", root])]
        for name, arguments in validators:
            tool = checker.tool(name)
            if tool is None:
                continue
            run = subprocess.run([tool] + arguments, capture_output=True, text=True)
            print(run.stdout + run.stderr)
            checker.check(run.returncode == 0, f"{name} {arguments[0]}: status {run.returncode}")


def check_destdir(checker, build_dir, cmake):
    """cmake --install with DESTDIR writes into DESTDIR alone: not into HOME or
    XDG_DATA_HOME (both empty folders here), not into the prefix itself."""
    with tempfile.TemporaryDirectory() as temp:
        temp = Path(temp)
        stage, home, data, prefix = temp / "stage", temp / "home", temp / "data", temp / "prefix"
        home.mkdir()
        data.mkdir()
        env = dict(os.environ, DESTDIR=str(stage), HOME=str(home), XDG_DATA_HOME=str(data))
        run = subprocess.run([cmake, "--install", build_dir, "--prefix", prefix], env=env,
                             capture_output=True, text=True)
        if not checker.check(run.returncode == 0, f"cmake --install: status {run.returncode}\n{run.stderr}"):
            return
        checker.check(not any(home.iterdir()), f"HOME written: {sorted(map(str, home.rglob('*')))}")
        checker.check(not any(data.iterdir()), f"XDG_DATA_HOME written: {sorted(map(str, data.rglob('*')))}")
        checker.check(not prefix.exists(), f"{prefix} written outside DESTDIR")

        prefix_in_stage = str(prefix).lstrip("/")
        check_layout(checker, tree_from_dir(stage), prefix_in_stage)
        check_icons(checker, stage / prefix_in_stage)
        check_programs(checker, stage / prefix_in_stage, stripped=False)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("part", choices=["contents", "lint", "metadata", "destdir"])
    parser.add_argument("--deb-dir")
    parser.add_argument("--version")
    parser.add_argument("--build-dir")
    parser.add_argument("--cmake", default="cmake")
    args = parser.parse_args()

    checker = Checker()
    if args.part == "destdir":
        check_destdir(checker, args.build_dir, args.cmake)
        return checker.finish()

    deb = find_deb(checker, args.deb_dir, args.version)
    if deb is not None:
        print(f"package: {deb}")
        if args.part == "contents":
            check_contents(checker, deb, args.version)
        elif args.part == "lint":
            check_lint(checker, deb)
        else:
            check_metadata(checker, deb, args.version)
    return checker.finish()


if __name__ == "__main__":
    sys.exit(main())
