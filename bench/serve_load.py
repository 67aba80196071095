#!/usr/bin/python3
"""The figures of korvale serve, over loopback (bench/serve.sh runs it).

  at-once   200 students submit at the same moment (one connection each,
            every request sent before the first answer): each answered 200,
            each stored exactly once, the report's total the one `korvale
            mark` gives for the stored file; the p99 latency beside the same
            server's static page (the style sheet) fetched the same way.
  class     10,000 submissions in one class, 50 at a time: resident memory
            at the start and after every 2,500.
  idle      CPU ticks and context switches (wake-ups) of the server over
            10 s with no request, beside `sleep`.
  kill      200 submissions at once, the server killed (SIGKILL) after a
            share of the answers: every plan answered as stored is in the
            file when the server is started again.
Usage: serve_load.py KORVALE RUNS
"""
import asyncio
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

korvale = sys.argv[1]
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
work = tempfile.mkdtemp(prefix="korvale-serve-bench-")
subprocess.run([korvale, "auto", "--count", "1", "--tas", "100", "--seed", "11", "--into", work], check=True,
               capture_output=True)
exercise = "NAVEX#0.DTA"
legs = int(open(os.path.join(work, exercise), "rb").read().split(b",")[2])


def start(answers):
    p = subprocess.Popen([korvale, "serve", "--listen", "127.0.0.1:0", "--answers", answers, exercise], cwd=work,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    for line in p.stdout:
        if line.startswith("Students:"):
            port = int(re.search(r":(\d+)/", line).group(1))
        if line.startswith("Ctrl-C"):
            return p, port
    raise SystemExit("the server did not start: " + p.stderr.read())


def plan_body(name, i):
    cells = {"exercise": "0", "student": name}
    for leg in range(1, legs + 1):
        cells["th%d" % leg] = str((i * 7 + leg * 31) % 361)
        cells["mm%d" % leg] = str((i + leg) % 60)
        cells["ss%d" % leg] = str((i * 3 + leg) % 60)
    return urllib.parse.urlencode(cells)


def post_bytes(body):
    return ("POST /submit HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: application/x-www-form-urlencoded"
            "\r\nContent-Length: %d\r\n\r\n%s" % (len(body), body)).encode()


GET_STATIC = b"GET /style.css HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"


async def at_once(port, requests, on_answer=None):
    """Opens a connection per request, then sends them all at once; the
    latency and the answer of each, in order."""
    conns = [await asyncio.open_connection("127.0.0.1", port) for _ in requests]
    results = [None] * len(requests)

    async def one(i):
        reader, writer = conns[i]
        t0 = time.perf_counter()
        writer.write(requests[i])
        try:
            await writer.drain()
            data = await reader.read(-1)
        except (ConnectionError, OSError):
            data = b""
        results[i] = (time.perf_counter() - t0, data)
        writer.close()
        if on_answer:
            on_answer(i, data)

    await asyncio.gather(*(one(i) for i in range(len(requests))))
    return results


def p99(latencies):
    return sorted(latencies)[int(0.99 * (len(latencies) - 1))]


def mark_totals(answers):
    out = subprocess.run([korvale, "mark", exercise, "--answers", answers, "--csv"], cwd=work, capture_output=True,
                         text=True, check=True).stdout
    totals = {}
    for line in out.splitlines()[1:]:
        f = line.split(",")
        if f[1] == "":
            assert f[0] not in totals, "a student twice in the marks"
            totals[f[0]] = int(f[8])
    return totals


def rss_kb(pid):
    for line in open("/proc/%d/status" % pid):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])


def ticks_and_switches(pid):
    stat = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    ticks = int(stat[11]) + int(stat[12])
    switches = 0
    for task in os.listdir("/proc/%d/task" % pid):
        for line in open("/proc/%d/task/%s/status" % (pid, task)):
            if "ctxt_switches" in line:
                switches += int(line.split()[1])
    return ticks, switches


def bench_at_once():
    submit_p99, static_p99, stored_ok = [], [], True
    for run in range(runs):
        answers = "at-once-%d.csv" % run
        server, port = start(answers)
        names = ["student%03d" % i for i in range(200)]
        results = asyncio.run(at_once(port, [post_bytes(plan_body(n, i)) for i, n in enumerate(names)]))
        shown = {}
        for n, (_, data) in zip(names, results):
            ok = data.startswith(b"HTTP/1.1 200")
            m = re.search(rb'id="total">(\d+)<', data)
            stored_ok &= ok and m is not None
            shown[n] = int(m.group(1)) if m else None
        submit_p99.append(p99([r[0] for r in results]))
        statics = asyncio.run(at_once(port, [GET_STATIC] * 200))
        static_p99.append(p99([r[0] for r in statics]))
        server.send_signal(signal.SIGTERM)
        stored_ok &= server.wait(10) == 0
        totals = mark_totals(answers)
        stored_ok &= sorted(totals) == names and all(totals[n] == shown[n] for n in names)
    s, b = statistics.median(submit_p99) * 1000, statistics.median(static_p99) * 1000
    print("200 students at once: every one answered, stored once and marked as mark marks it: %s" %
          ("yes" if stored_ok else "NO"))
    print("  submission p99 %.2f ms (median of %d runs; goal <= 20 ms)   static page p99 %.2f ms   ratio %.1f" %
          (s, runs, b, s / b if b else float("nan")))
    return stored_ok


def bench_class():
    server, port = start("class.csv")
    marks = [(0, rss_kb(server.pid))]
    done = 0
    while done < 10000:
        batch = [post_bytes(plan_body("s%05d" % (done + i), done + i)) for i in range(50)]
        results = asyncio.run(at_once(port, batch))
        assert all(r[1].startswith(b"HTTP/1.1 200") for r in results)
        done += 50
        if done % 2500 == 0:
            marks.append((done, rss_kb(server.pid)))
    server.send_signal(signal.SIGTERM)
    server.wait(10)
    size = os.path.getsize(os.path.join(work, "class.csv"))
    print("10,000 submissions in one class (%d legs each, answers file %.1f MB): resident memory %s" %
          (legs, size / 1e6, ", ".join("%d: %.1f MB" % (n, kb / 1024) for n, kb in marks)))
    print("  growth %.1f MB over 10,000 plans; peak %.1f MB (goal <= 20 MB)" %
          ((marks[-1][1] - marks[0][1]) / 1024, max(kb for _, kb in marks) / 1024))
    return max(kb for _, kb in marks) <= 20 * 1024


def bench_idle(seconds=10):
    server, _ = start("idle.csv")
    time.sleep(0.5)
    sleeper = subprocess.Popen(["sleep", str(seconds + 5)])
    t0, s0 = ticks_and_switches(server.pid)
    b0, bs0 = ticks_and_switches(sleeper.pid)
    time.sleep(seconds)
    t1, s1 = ticks_and_switches(server.pid)
    b1, bs1 = ticks_and_switches(sleeper.pid)
    server.send_signal(signal.SIGTERM)
    server.wait(10)
    sleeper.kill()
    print("idle %d s: korvale serve %d CPU ticks, %d wake-ups   sleep: %d ticks, %d wake-ups" %
          (seconds, t1 - t0, s1 - s0, b1 - b0, bs1 - bs0))
    return t1 - t0 == 0 and s1 - s0 == 0


def bench_kill():
    all_kept = True
    lost_total = answered_total = 0
    for run in range(runs):
        answers = "kill-%d.csv" % run
        server, port = start(answers)
        names = ["k%03d" % i for i in range(200)]
        answered = []
        kill_after = 20 + run * 40

        def on_answer(i, data):
            if data.startswith(b"HTTP/1.1 200"):
                answered.append(names[i])
            if len(answered) == kill_after and server.poll() is None:
                server.send_signal(signal.SIGKILL)

        asyncio.run(at_once(port, [post_bytes(plan_body(n, i)) for i, n in enumerate(names)], on_answer))
        server.wait(10)
        restarted, _ = start(answers)  # drops a torn tail, says so
        restarted.send_signal(signal.SIGTERM)
        restarted.wait(10)
        stored = mark_totals(answers)
        lost = [n for n in answered if n not in stored]
        lost_total += len(lost)
        answered_total += len(answered)
        all_kept &= not lost
    print("kill -9 during 200 submissions, %d runs: %d answered as stored, %d of them lost" %
          (runs, answered_total, lost_total))
    return all_kept


good = bench_at_once()
good = bench_class() and good
good = bench_idle() and good
good = bench_kill() and good
subprocess.run(["rm", "-rf", work])
sys.exit(0 if good else 1)
