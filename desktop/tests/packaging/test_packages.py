"""The Debian package and the self-contained installer that CPack makes.

Runs inside `unshare -m`: the root installation mounts empty directories over
/opt and /usr/local of this namespace only."""

import os
import pwd
import shutil
import stat
import subprocess
import tempfile
from pathlib import Path

import pytest

PACKAGES = Path(os.environ["QUORIN_PACKAGES"])
VERSION = os.environ["QUORIN_VERSION"]
LINTIAN = os.environ["QUORIN_LINTIAN"]
APP_ID = "com.quorin.desktop"
PROGRAM = "quorin-desktop"
MODULE = f"quorin-update-{VERSION}.so"
ICON_SIDES = (16, 24, 32, 48, 64, 128, 256)
DEB = PACKAGES / f"{PROGRAM}_{VERSION}_amd64.deb"
RUN = PACKAGES / f"{PROGRAM}-{VERSION}-linux-x86_64.run"

# What the installer places below its share directory, for either layout.
SHARED_FILES = [f"applications/{APP_ID}.desktop", f"metainfo/{APP_ID}.metainfo.xml"] + [
    f"icons/hicolor/{side}x{side}/apps/{APP_ID}.png" for side in ICON_SIDES]


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, **options)


def test_the_debian_package_names_itself_and_what_it_needs():
    fields = {name: run("dpkg-deb", "-f", str(DEB), name).stdout.strip()
              for name in ("Package", "Version", "Architecture", "Maintainer", "Section", "Depends")}
    assert fields["Package"] == PROGRAM
    assert fields["Version"] == VERSION
    assert fields["Architecture"] == "amd64"
    assert "<" in fields["Maintainer"] and fields["Section"]
    depends = {entry.split()[0] for entry in fields["Depends"].split(", ")}
    # The page view, the tray, and the update module's HTTP client.
    assert {"libwebkit2gtk-4.1-0", "libgtk-3-0", "libayatana-appindicator3-1", "libcurl4", "libssl3",
            "libc6"} <= depends


def test_the_debian_package_carries_the_program_and_its_desktop_integration():
    listing = run("dpkg-deb", "--contents", str(DEB)).stdout.splitlines()
    files = {line.split()[-1].lstrip(".") for line in listing if not line.startswith("d")}
    expected = {
        f"/usr/bin/{PROGRAM}",
        f"/usr/lib/{PROGRAM}/modules/{MODULE}",
        f"/usr/share/doc/{PROGRAM}/copyright",
        f"/usr/share/doc/{PROGRAM}/changelog.gz",
        f"/usr/share/man/man1/{PROGRAM}.1.gz",
        f"/usr/share/lintian/overrides/{PROGRAM}",
    } | {f"/usr/share/{relative}" for relative in SHARED_FILES}
    assert files == expected
    modes = {line.split()[-1].lstrip("."): line.split()[0] for line in listing}
    assert modes[f"/usr/bin/{PROGRAM}"] == "-rwxr-xr-x"
    assert all(line.split()[1] == "root/root" for line in listing)


def test_the_debian_package_passes_lintian():
    result = run(LINTIAN, "--info", "--pedantic", "--fail-on", "error,warning,info,pedantic", str(DEB))
    tags = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:", "I:", "P:")]
    assert result.returncode == 0 and not tags, result.stdout + result.stderr


def _installer_env(home: Path, runtime: Path):
    # No display: the version the installer starts at the end ends at once.
    env = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(HOME=str(home), XDG_RUNTIME_DIR=str(runtime), TMPDIR=str(runtime))
    env.pop("XDG_CACHE_HOME", None)
    return env


@pytest.fixture
def user():
    """A home, a runtime directory and a copy of the installer that belong to
    `nobody`, in /tmp, which `nobody` can reach."""
    nobody = pwd.getpwnam("nobody")
    base = Path(tempfile.mkdtemp(prefix="quorin-package-"))
    base.chmod(0o755)
    home, runtime = base / "home", base / "run"
    for directory in (home, runtime):
        directory.mkdir()
        os.chown(directory, nobody.pw_uid, nobody.pw_gid)
    installer = base / RUN.name
    shutil.copy(RUN, installer)
    os.chown(installer, nobody.pw_uid, nobody.pw_gid)

    def run_installer(*arguments, answer=None):
        command = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}", "--clear-groups",
                   str(installer), *arguments]
        return run(*command, input=answer, env=_installer_env(home, runtime), cwd=base)

    yield home, run_installer, installer
    shutil.rmtree(base)


def _check_layout(program_root: Path, share_root: Path):
    program = program_root / "bin" / PROGRAM
    assert program.is_file() and os.access(program, os.X_OK)
    assert (program_root / "lib" / PROGRAM / "modules" / MODULE).is_file()
    for relative in SHARED_FILES:
        assert (share_root / relative).is_file(), relative
    entry = (share_root / "applications" / f"{APP_ID}.desktop").read_text()
    assert f'Exec="{program}"' in entry.splitlines()
    validate = run("desktop-file-validate", str(share_root / "applications" / f"{APP_ID}.desktop"))
    assert validate.returncode == 0, validate.stdout + validate.stderr
    assert f'<release version="{VERSION}"' in (share_root / "metainfo" / f"{APP_ID}.metainfo.xml").read_text()
    return program


def test_silently_for_a_user_under_dot_local_and_again_over_the_first(user):
    home, run_installer, _ = user
    first = run_installer("/S")
    assert first.returncode == 0, first.stdout + first.stderr
    program = _check_layout(home / ".local", home / ".local" / "share")
    assert stat.S_IMODE(program.stat().st_mode) == 0o755
    owner = pwd.getpwnam("nobody").pw_uid
    assert program.stat().st_uid == owner

    # A module of another version is removed; the files are replaced, not rewritten.
    stale = home / ".local" / "lib" / PROGRAM / "modules" / "quorin-update-0.0.1.so"
    stale.write_bytes(b"old")
    old_inode = program.stat().st_ino
    second = run_installer("/S")
    assert second.returncode == 0, second.stdout + second.stderr
    _check_layout(home / ".local", home / ".local" / "share")
    assert program.stat().st_ino != old_inode, "written beside and renamed into place"
    assert not stale.exists()
    leftovers = [path for path in (home / ".local").rglob(".*") if path.is_file()]
    assert leftovers == []


def test_without_S_it_says_what_it_would_do_and_asks(user):
    home, run_installer, _ = user
    declined = run_installer(answer="n\n")
    assert declined.returncode == 1
    assert str(home / ".local" / "bin" / PROGRAM) in declined.stdout
    assert "继续安装？[y/N]" in declined.stdout
    assert not (home / ".local").exists()

    accepted = run_installer(answer="y\n")
    assert accepted.returncode == 0, accepted.stdout + accepted.stderr
    _check_layout(home / ".local", home / ".local" / "share")


def test_anything_but_S_is_refused_with_the_usage(user):
    home, run_installer, _ = user
    refused = run_installer("/X")
    assert refused.returncode == 2 and "[/S]" in refused.stderr
    assert not (home / ".local").exists()


def test_a_damaged_installer_installs_nothing(user):
    home, run_installer, installer = user
    data = bytearray(installer.read_bytes())
    data[-100] ^= 0xFF
    installer.write_bytes(bytes(data))
    damaged = run_installer("/S")
    assert damaged.returncode != 0 and "安装包已损坏" in damaged.stderr
    assert not (home / ".local" / "bin").exists()


def test_silently_as_root_under_opt_and_usr_local(tmp_path):
    for directory in ("/opt", "/usr/local"):
        subprocess.run(["mount", "-t", "tmpfs", "tmpfs", directory], check=True)
    home, runtime = tmp_path / "root-home", tmp_path / "root-run"
    home.mkdir()
    runtime.mkdir()
    result = run(str(RUN), "/S", env=_installer_env(home, runtime))
    assert result.returncode == 0, result.stdout + result.stderr
    program = _check_layout(Path("/opt/quorin-desktop"), Path("/usr/local/share"))
    link = Path("/usr/local/bin") / PROGRAM
    assert link.is_symlink() and link.resolve() == program
    assert not (home / ".local").exists()


def test_the_program_loads_no_network_library_and_the_module_exports_one_function(tmp_path):
    subprocess.run(["dpkg-deb", "-x", str(DEB), str(tmp_path)], check=True)
    needed = run("readelf", "--dynamic", "--wide", str(tmp_path / "usr/bin" / PROGRAM)).stdout
    for library in ("libcurl", "libssl", "libcrypto", "libnghttp2", "libgnutls"):
        assert library not in needed, f"{library} would load at start-up"
    module = tmp_path / "usr/lib" / PROGRAM / "modules" / MODULE
    assert "libcurl.so" in run("readelf", "--dynamic", "--wide", str(module)).stdout
    exported = [line.split()[-1] for line in run("nm", "--dynamic", "--defined-only", str(module)).stdout.splitlines()]
    assert exported == ["quorin_install_desktop_update"]
