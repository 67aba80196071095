// The style sheet and the script of the class's pages, built into the
// program: no file of the disk is reachable from an address.
#include "serve/pages.h"

namespace korvale {

const char* const kStyleSheet = R"CSS(
*{box-sizing:border-box}
html{font-family:system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;font-size:16px;line-height:1.4;color:#111;background:#f4f4f0}
main{max-width:60rem;margin:0 auto;padding:.75rem}
h1{font-size:1.4rem;margin:.25rem 0 .75rem}
.head{display:flex;flex-wrap:wrap;gap:.25rem 1.5rem;font-family:ui-monospace,"DejaVu Sans Mono",monospace;background:#123;color:#fff;padding:.5rem .75rem;border-radius:.3rem}
.name label,.choose label{font-weight:600;margin-right:.4rem}
input,select,button{font:inherit;font-size:1rem}
#student{min-width:14rem;max-width:100%;padding:.35rem}
.scroll{overflow-x:auto;margin:.5rem 0}
table{border-collapse:collapse;background:#fff;width:100%}
th,td{border:1px solid #999;padding:.2rem .3rem;text-align:center;vertical-align:top}
thead th{background:#dde3ea}
caption{text-align:left;padding:.3rem 0;color:#333;font-size:.9rem}
.plan input{width:100%;min-width:3.2rem;max-width:5rem;padding:.3rem .2rem;text-align:center;font-family:ui-monospace,"DejaVu Sans Mono",monospace;border:1px solid #666;border-radius:.2rem}
.plan input:focus,select:focus,button:focus,a:focus{outline:3px solid #e80;outline-offset:1px}
.plan input[aria-invalid=true]{border:2px solid #b00;background:#fee}
.plan td.min{border-right:none}
.num,.given{font-family:ui-monospace,"DejaVu Sans Mono",monospace;white-space:nowrap}
.problem{display:block;color:#b00;font-size:.8rem;text-align:left;max-width:7rem}
.problem:empty{display:none}
.name .problem{display:inline;max-width:none}
.alert{color:#b00;font-weight:600}
.stored{color:#060;font-weight:600}
.send,.button,button{background:#1a4f8a;color:#fff;border:none;border-radius:.3rem;padding:.5rem 1rem;cursor:pointer;text-decoration:none;display:inline-block}
.pen{font-weight:600}
.units td,.units th{font-size:.75rem;font-weight:400;color:#333;background:#eef1f4}
.plan td.min{position:relative}
.plan td.min::after{content:":";position:absolute;right:-.3rem;top:.45rem;font-weight:700}
p.total{font-weight:700;font-size:1.1rem;border:2px solid #123;background:#fff;padding:.4rem .6rem;display:inline-block}
.report td,.class td{font-family:ui-monospace,"DejaVu Sans Mono",monospace}
.class th[scope=row]{text-align:left}
.class form{margin:0}
.class button{padding:.2rem .6rem;font-size:.9rem}
.screen{font-size:.8rem;background:#000;color:#ddd;padding:.5rem;overflow-x:auto}
.sr{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0);white-space:nowrap}
@media (max-width:30rem){main{padding:.4rem}th,td{padding:.15rem}.plan input{min-width:2.6rem;padding:.3rem 0}.problem{font-size:.75rem}
.report{font-size:.8rem}}
@media (max-width:40rem){.class thead{display:none}.class,.class tbody{display:block}
.class tr{display:block;border:1px solid #999;margin-bottom:.5rem;background:#fff}
.class td,.class th{display:flex;justify-content:space-between;border:none;border-bottom:1px solid #ddd;text-align:right}
.class td::before,.class th::before{content:attr(data-label);font-weight:600;font-family:system-ui,sans-serif;text-align:left;margin-right:1rem}
.class td.do::before{content:""}}
)CSS";

// Live checks ask the server, which answers with the rules of the table:
// the page has no rule of its own. The class table asks for changes.
const char* const kPageScript = R"JS(
(function () {
  'use strict';
  var choose = document.getElementById('choose');
  if (choose) {
    var select = document.getElementById('x');
    select.addEventListener('change', function () { choose.submit(); });
  }
  var cells = document.querySelectorAll('input[data-cell]');
  cells.forEach(function (input) {
    var timer = null;
    var problem = document.getElementById(input.id + '-problem');
    function check(final) {
      var value = input.value;
      fetch('/check?cell=' + input.dataset.cell + '&value=' + encodeURIComponent(value))
        .then(function (r) { return r.json(); })
        .then(function (a) {
          if (input.value !== value) return;
          if (a.ok) {
            problem.textContent = '';
            input.removeAttribute('aria-invalid');
            if (final && a.value !== value) input.value = a.value;
          } else {
            problem.textContent = a.message;
            input.setAttribute('aria-invalid', 'true');
          }
        })
        .catch(function () {});
    }
    input.addEventListener('input', function () {
      clearTimeout(timer);
      timer = setTimeout(function () { check(false); }, 150);
    });
    input.addEventListener('change', function () { check(true); });
  });

  var instructor = document.getElementById('instructor');
  if (!instructor) return;
  var version = instructor.dataset.version;
  var base = location.pathname.replace(/\/$/, '');
  function cell(row, text, tag, label) {
    var c = document.createElement(tag || 'td');
    c.textContent = text;
    if (label) c.dataset.label = label;
    row.appendChild(c);
    return c;
  }
  function show(t) {
    document.getElementById('count').textContent = t.count;
    var missing = document.getElementById('missing');
    if (missing) missing.textContent = t.missing.length ? t.missing.join(', ') : 'nobody';
    var body = document.querySelector('#class tbody');
    var rows = document.createDocumentFragment();
    t.rows.forEach(function (p) {
      var row = document.createElement('tr');
      var name = cell(row, '', 'th', 'Student');
      name.setAttribute('scope', 'row');
      var link = document.createElement('a');
      link.href = base + '/report?student=' + encodeURIComponent(p.student);
      link.textContent = p.student;
      name.appendChild(link);
      cell(row, p.exercise, 'td', 'Exercise');
      cell(row, p.submitted, 'td', 'Submitted at');
      cell(row, p.heading, 'td', 'Heading penalties').className = 'pen';
      cell(row, p.time, 'td', 'Time penalties').className = 'pen';
      cell(row, p.total, 'td', 'Total').className = 'pen';
      var last = cell(row, p.reopened ? 'reopened' : '');
      last.className = 'do';
      if (!p.reopened) {
        var form = document.createElement('form');
        form.method = 'post';
        form.action = base + '/reopen';
        var hidden = document.createElement('input');
        hidden.type = 'hidden';
        hidden.name = 'student';
        hidden.value = p.student;
        var button = document.createElement('button');
        button.type = 'submit';
        button.textContent = 'Reopen';
        form.appendChild(hidden);
        form.appendChild(button);
        last.appendChild(form);
      }
      rows.appendChild(row);
    });
    body.replaceChildren(rows);
    if (t.released) {
      var release = document.getElementById('release');
      if (release) release.replaceWith(Object.assign(document.createElement('p'),
        { id: 'released', textContent: 'The reports are released: every student sees theirs.' }));
    }
  }
  function poll() {
    fetch(base + '/table.json?since=' + version, { cache: 'no-store' })
      .then(function (r) { return r.status === 200 ? r.json() : null; })
      .then(function (t) { if (t) { version = t.version; show(t); } })
      .catch(function () {})
      .then(function () { setTimeout(poll, 2000); });
  }
  setTimeout(poll, 2000);
})();
)JS";

}  // namespace korvale
