"""An isolated network for the tests: host names under the test domain on
loopback and a test certificate authority that the shell trusts.

Everything here changes the mount and network namespaces of this process
only, which the test runner created with `unshare -m -n`; it refuses to run
in the machine's own namespaces."""

import os
import subprocess
from pathlib import Path

DOMAIN = "quorin.test"
CONNECT_HOST = f"connect.{DOMAIN}"
HOSTS = [
    DOMAIN,
    CONNECT_HOST,
    f"t1.{DOMAIN}",
    f"a.b.{DOMAIN}",
    f"evil{DOMAIN}",
    "other.example",
    f"xn--n3h.{DOMAIN}",  # "☃." + DOMAIN after IDNA
]
SYSTEM_BUNDLE = Path("/etc/ssl/certs/ca-certificates.crt")


def in_private_namespaces() -> bool:
    """Whether this process has mount and network namespaces other than its
    parent's (the test runner that started `unshare`)."""
    def ns(pid, kind):
        return os.readlink(f"/proc/{pid}/ns/{kind}")

    return all(ns("self", kind) != ns(os.getppid(), kind) for kind in ("net", "mnt"))


def _run(*command):
    subprocess.run(command, check=True, capture_output=True)


def _make_certificates(directory: Path):
    ca_key, ca_cert = directory / "ca.key", directory / "ca.crt"
    key, request, cert = directory / "server.key", directory / "server.csr", directory / "server.crt"
    extensions = directory / "san.ext"
    names = ",".join(f"DNS:{host}" for host in HOSTS + [f"*.{DOMAIN}"])
    extensions.write_text(f"subjectAltName={names}\nbasicConstraints=CA:FALSE\n")
    _run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
         "-subj", "/CN=Quorin Test CA", "-keyout", ca_key, "-out", ca_cert)
    _run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", f"/CN={DOMAIN}",
         "-keyout", key, "-out", request)
    _run("openssl", "x509", "-req", "-in", request, "-CA", ca_cert, "-CAkey", ca_key,
         "-CAcreateserial", "-days", "2", "-extfile", extensions, "-out", cert)
    return ca_cert, cert, key


class Network:
    """Loopback up, test host names in /etc/hosts, the test CA trusted."""

    def __init__(self, directory: Path):
        if not in_private_namespaces():
            raise RuntimeError("run the end-to-end tests inside `unshare -m -n`")
        directory.mkdir(parents=True, exist_ok=True)
        _run("ip", "link", "set", "lo", "up")
        # GLib resolves from /etc/hosts only when an IPv4 address other than
        # 127.0.0.1 exists (getaddrinfo with AI_ADDRCONFIG).
        _run("ip", "addr", "add", "127.0.0.2/32", "dev", "lo")
        self.hosts = directory / "hosts"
        self.map_hosts()
        _run("mount", "--bind", self.hosts, "/etc/hosts")
        self.ca_cert, self.cert, self.key = _make_certificates(directory)
        bundle = directory / "ca-bundle.crt"
        bundle.write_bytes(SYSTEM_BUNDLE.read_bytes() + b"\n" + self.ca_cert.read_bytes())
        _run("mount", "--bind", bundle, SYSTEM_BUNDLE)

    def map_hosts(self, addresses=None):
        """Rewrites the hosts file: every test host on 127.0.0.1, except those
        in `addresses`, which maps a host to another address or to None (not
        resolvable). Without `addresses`, all are back on 127.0.0.1."""
        moved = addresses or {}
        lines = ["127.0.0.1 localhost " + " ".join(host for host in HOSTS if host not in moved)]
        lines += [f"{address} {host}" for host, address in moved.items() if address is not None]
        self.hosts.write_text("\n".join(lines) + "\n")
