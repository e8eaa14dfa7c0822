"""A private pcscd for tests: started without touching the system's pcscd,
with its own reader configuration, reachable through its own socket, and
always stopped with SIGTERM and waited for (and sent SIGTERM by the kernel
should the test process die first).

pcscd always serves /run/pcscd/pcscd.comm; clients follow
PCSCLITE_CSOCK_NAME. Two ways to give it a /run/pcscd of its own:

- namespace: an unprivileged user and mount namespace (unshare -rm) with a
  tmpfs on /run and the work folder bound on /run/pcscd;
- socket: where user namespaces are blocked, as root, socket activation: the
  test listens on the socket in the work folder and hands it to pcscd as
  fd 3 (LISTEN_FDS=1, LISTEN_PID); /run/pcscd is made if it is missing.

FPCARD_PCSCD_MODE=namespace|socket chooses; by default namespace where it
works, else socket as root.
"""

import os
import shlex
import signal
import socket
import subprocess
import time


class PcscdError(Exception):
    pass


def _end_with_parent():
    """In the child: SIGTERM when the test process dies, killed or not
    (kept across the execs into pcscd)."""
    import ctypes
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def _namespaces_work():
    try:
        return subprocess.run(["unshare", "-rm", "true"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=10).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


class PrivatePcscd:
    """readers: (friendly name, device name, driver path) triples."""

    def __init__(self, pcscd, workdir, readers):
        self.pcscd = pcscd
        self.workdir = workdir
        self.ipc = os.path.join(workdir, "ipc")
        self.conf = os.path.join(workdir, "conf")
        self.socket_path = os.path.join(self.ipc, "pcscd.comm")
        self.log_path = os.path.join(workdir, "pcscd.log")
        self.readers = readers
        self.process = None
        self.mode = None
        self._listener = None
        self._made_run_dir = False
        self._log = None

    @property
    def env(self):
        env = dict(os.environ)
        env["PCSCLITE_CSOCK_NAME"] = self.socket_path
        return env

    def _write_conf(self):
        os.makedirs(self.ipc, exist_ok=True)
        os.makedirs(self.conf, exist_ok=True)
        with open(os.path.join(self.conf, "readers.conf"), "w") as out:
            for friendly, device, library in self.readers:
                # ',' and '=' need the quotes in pcscd's reader.conf.
                out.write('FRIENDLYNAME "%s"\nDEVICENAME "%s"\nLIBPATH %s\n\n' % (friendly, device, library))

    def start(self, expected_readers, deadline_s=10.0):
        self._write_conf()
        mode = os.environ.get("FPCARD_PCSCD_MODE")
        if not mode:
            mode = "namespace" if _namespaces_work() else "socket"
        if mode == "socket" and os.geteuid() != 0:
            raise PcscdError("user namespaces are blocked and socket activation needs root")
        self.mode = mode
        self._log = open(self.log_path, "wb")
        args = [self.pcscd, "-f", "-a", "-x", "-c", self.conf]
        try:
            if mode == "namespace":
                inner = ("mount -t tmpfs tmpfs /run && mkdir /run/pcscd && mount --bind %s /run/pcscd && exec %s"
                         % (shlex.quote(self.ipc), " ".join(shlex.quote(a) for a in args)))
                # unshare and sh exec in turn: the child's PID is pcscd's.
                self.process = subprocess.Popen(["unshare", "-rm", "sh", "-c", inner], stdout=self._log,
                                                stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                                preexec_fn=_end_with_parent)
            else:
                self._start_socket_activated(args)
            self._wait_ready(expected_readers, deadline_s)
        except BaseException:
            self.stop()
            raise

    def _start_socket_activated(self, args):
        if os.path.exists("/run/pcscd/pcscd.comm") or os.path.exists("/run/pcscd/pcscd.pid"):
            raise PcscdError("another pcscd uses /run/pcscd; socket activation would disturb it")
        if not os.path.isdir("/run/pcscd"):
            os.makedirs("/run/pcscd")
            self._made_run_dir = True
        self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._listener.bind(self.socket_path)
        self._listener.listen(16)
        fd = self._listener.fileno()
        env = dict(os.environ)
        env["LISTEN_FDS"] = "1"

        def as_fd_3():
            os.dup2(fd, 3)
            os.set_inheritable(3, True)
            _end_with_parent()

        # LISTEN_PID is the PID pcscd will have: the shell's, which execs it.
        command = "LISTEN_PID=$$ exec " + " ".join(shlex.quote(a) for a in args)
        self.process = subprocess.Popen(["sh", "-c", command], env=env, stdout=self._log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, preexec_fn=as_fd_3, pass_fds=(3,))

    def _wait_ready(self, expected_readers, deadline_s):
        """Until the socket is there and pcsc_scan lists every expected reader."""
        deadline = time.monotonic() + deadline_s
        listed = ""
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise PcscdError("pcscd ended at start (exit %s):\n%s" % (self.process.returncode, self.log_text()))
            if os.path.exists(self.socket_path):
                scan = subprocess.run(["pcsc_scan", "-r"], env=self.env, stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, timeout=10)
                listed = scan.stdout.decode(errors="replace")
                if all(name in listed for name in expected_readers):
                    return
            time.sleep(0.02)
        raise PcscdError("pcscd did not list %s in %.0f s; it listed:\n%s\nlog:\n%s"
                         % (expected_readers, deadline_s, listed, self.log_text()))

    def stop(self, deadline_s=10.0):
        """SIGTERM and wait; SIGKILL only when it does not end. The exit code."""
        code = None
        try:
            if self.process is not None:
                if self.process.poll() is None:
                    self.process.send_signal(signal.SIGTERM)
                    try:
                        self.process.wait(timeout=deadline_s)
                    except subprocess.TimeoutExpired:
                        self.process.kill()
                        self.process.wait()
                        raise PcscdError("pcscd did not end on SIGTERM within %.0f s" % deadline_s)
                code = self.process.returncode
        finally:
            if self._listener is not None:
                self._listener.close()
                self._listener = None
                if os.path.exists(self.socket_path):
                    os.remove(self.socket_path)
            if self._made_run_dir:
                for name in os.listdir("/run/pcscd"):
                    os.remove(os.path.join("/run/pcscd", name))
                os.rmdir("/run/pcscd")
                self._made_run_dir = False
            if self._log is not None:
                self._log.close()
                self._log = None
        return code

    def log_text(self):
        try:
            with open(self.log_path, "rb") as log:
                return log.read().decode(errors="replace")
        except OSError:
            return ""
