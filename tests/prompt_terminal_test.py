#!/usr/bin/env python3
"""The prompt for a race file's name on a pseudo-terminal: it is shown to
the person at the terminal whichever streams are sent to files, it never
goes into the report's file, and it says why the file could not be opened.

    tests/prompt_terminal_test.py RACE_BINARY

Exits 0 when every check holds, 1 with the failures listed otherwise.
"""

import fcntl
import os
import select
import subprocess
import sys
import tempfile
import termios

PROMPT = 'Please name the Race Data file or "Q" to quit.\n'
RACE = ('<race><track><ramp /></track>'
        '<car name="Blue"><wheel kit="AWANA"></wheel></car></race>\n')
# Only a guard against a program that hangs; no check depends on timing.
HANG_GUARD_S = 60


def make_controlling_terminal():
    """In the child, after its new session: standard input, the terminal's
    slave side, becomes the controlling terminal (/dev/tty)."""
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


def run_on_terminal(race, args, answers, stdout_file, stderr_file, folder):
    """Runs the program with standard input on a pseudo-terminal whose
    keyboard types `answers`; standard output and standard error go to the
    terminal too unless a file is given for them. Returns the exit status
    and what the terminal showed, with its line ends as "\\n"."""
    master, slave = os.openpty()
    # The keyboard's answers are typed at once; echoed, they would land in
    # the middle of whatever the program is printing then.
    attributes = termios.tcgetattr(slave)
    attributes[3] &= ~termios.ECHO
    termios.tcsetattr(slave, termios.TCSANOW, attributes)
    out = open(stdout_file, 'wb') if stdout_file else slave
    err = open(stderr_file, 'wb') if stderr_file else slave
    child = subprocess.Popen([race] + args, cwd=folder, stdin=slave, stdout=out, stderr=err,
                             start_new_session=True, preexec_fn=make_controlling_terminal)
    os.close(slave)
    for stream in (out, err):
        if not isinstance(stream, int):
            stream.close()
    os.write(master, answers.encode())
    shown = b''
    while True:
        ready, _, _ = select.select([master], [], [], HANG_GUARD_S)
        if not ready:
            child.kill()
            break
        try:
            data = os.read(master, 4096)
        except OSError:  # every slave side closed: the program has ended
            break
        if not data:
            break
        shown += data
    status = child.wait()
    os.close(master)
    return status, shown.decode('utf-8', 'replace').replace('\r\n', '\n')


def read(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def main():
    race = os.path.abspath(sys.argv[1])
    failures = []

    def check(what, condition, detail=''):
        if not condition:
            failures.append('%s%s' % (what, (': ' + detail) if detail else ''))

    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, 'heat.xml'), 'w', encoding='utf-8') as f:
            f.write(RACE)
        with open(os.path.join(folder, 'plain.txt'), 'w', encoding='utf-8') as f:
            f.write('not a folder\n')
        report = os.path.join(folder, 'report.txt')
        errors = os.path.join(folder, 'errors.txt')
        missing = ('Race Data typo.xml could not be openned.\n'
                   'Reason: No such file or directory.\n' + PROMPT)

        # race typo.xml > report.txt: the prompt on standard error, the
        # report of the name typed at it in the file alone.
        status, shown = run_on_terminal(race, ['typo.xml'], 'heat.xml\n', report, None, folder)
        check('report to a file: exit status', status == 0, str(status))
        check('report to a file: the prompt on the terminal', missing in shown, shown)
        check('report to a file: the report alone in its file',
              read(report).startswith('Race Report\n\nRace Specification File: heat.xml\n'),
              read(report)[:200])

        # Both streams to files: the prompt on the controlling terminal.
        status, shown = run_on_terminal(race, ['typo.xml'], 'q\n', report, errors, folder)
        check('both streams to files: exit status', status == 0, str(status))
        check('both streams to files: the prompt on /dev/tty', missing in shown, shown)
        check('both streams to files: nothing in them', read(report) + read(errors) == '',
              read(report) + read(errors))

        # On the terminal itself, as ever.
        status, shown = run_on_terminal(race, ['typo.xml'], 'q\n', None, None, folder)
        check('on the terminal: exit status', status == 0, str(status))
        check('on the terminal: the prompt', missing in shown, shown)

        # Other reasons than a missing file.
        status, shown = run_on_terminal(race, ['plain.txt/heat.xml'], 'q\n', report, None,
                                        folder)
        check('a name through a file: the reason',
              'Race Data plain.txt/heat.xml could not be openned.\n'
              'Reason: Not a directory.\n' in shown, shown)
        if os.geteuid() != 0:  # the superuser may read any file
            locked = os.path.join(folder, 'locked.xml')
            with open(locked, 'w', encoding='utf-8') as f:
                f.write(RACE)
            os.chmod(locked, 0)
            status, shown = run_on_terminal(race, ['locked.xml'], 'q\n', report, None, folder)
            check('a file that may not be read: the reason',
                  'Reason: Permission denied.\n' in shown, shown)

    for failure in failures:
        print('FAILED: ' + failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
