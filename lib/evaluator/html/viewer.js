// Interactive view of an evaluated object graph: the JSON that om-eval
// writes, embedded in the page. The DOM is built with createElement and
// textContent only and holds just the expanded part of the tree; children
// are shown a page at a time. Search and the class index run over a flat
// table of the data built once, after the first paint.
'use strict';
(function () {
  const PAGE = 200;
  // Strings longer than this show their start until asked for the rest.
  const LONG = 400;
  const IDENT = /^[A-Za-z_$][\w$]*$/;
  const hasOwn = (o, k) => Object.prototype.hasOwnProperty.call(o, k);
  const $ = (id) => document.getElementById(id);

  function el(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // --- The data ------------------------------------------------------------

  function parseData(text) {
    // Integers beyond 2^53 keep their digits through the source text.
    if (!/\d{16}/.test(text)) return JSON.parse(text);
    return JSON.parse(text, function (key, value, context) {
      if (typeof value === 'number' && !Number.isSafeInteger(value) &&
          context && typeof context.source === 'string')
        return BigInt(context.source);
      return value;
    });
  }

  const meta = JSON.parse($('om-meta').textContent);
  const data = parseData($('om-data').textContent);
  const rootLabel = typeof meta.root === 'string' ? meta.root : '';

  function kindOf(v) {
    if (v === null) return 'unknown';
    switch (typeof v) {
      case 'number': case 'bigint': return 'int';
      case 'boolean': return 'bool';
      case 'string': return 'string';
    }
    if (Array.isArray(v)) return 'list';
    if (hasOwn(v, '$ref')) return 'ref';
    if (hasOwn(v, 'class') && hasOwn(v, 'fields')) return 'object';
    if (hasOwn(v, 'basepath')) return 'basepath';
    if (hasOwn(v, 'path')) return 'path';
    if (hasOwn(v, 'symbol')) return 'symbol';
    if (hasOwn(v, 'module')) return 'inner';
    return 'unknown';
  }

  const keyCache = new WeakMap();
  function fieldNames(obj) {
    let keys = keyCache.get(obj);
    if (!keys) keyCache.set(obj, keys = Object.keys(obj.fields));
    return keys;
  }
  function childCount(v, kind) {
    if (kind === 'list') return v.length;
    if (kind === 'object') return fieldNames(v).length;
    return 0;
  }
  function childStep(v, kind, i) {
    return kind === 'list' ? i : fieldNames(v)[i];
  }
  function childAt(v, kind, step) {
    if (kind === 'list') return v[step];
    return hasOwn(v.fields, step) ? v.fields[step] : undefined;
  }
  function stepIndex(v, kind, step) {
    if (kind !== 'list' && kind !== 'object') return -1;
    if (kind === 'list')
      return typeof step === 'number' && step >= 0 && step < v.length ? step : -1;
    return typeof step === 'string' ? fieldNames(v).indexOf(step) : -1;
  }
  function hex(n) {
    return n < 0 ? '-0x' + (-n).toString(16) : '0x' + n.toString(16);
  }

  // --- Paths: Chip.cores[1].l1 -------------------------------------------

  function displayPath(steps) {
    let s = rootLabel;
    for (const step of steps) {
      if (typeof step === 'number') s += '[' + step + ']';
      else if (IDENT.test(step)) s += (s ? '.' : '') + step;
      else s += '[' + JSON.stringify(step) + ']';
    }
    return s || '(root)';
  }

  function parsePath(text) {
    let i = text.startsWith(rootLabel) ? rootLabel.length : 0;
    const steps = [];
    while (i < text.length) {
      if (text[i] === '.' || (i === 0 && IDENT.test(text[0]))) {
        if (text[i] === '.') i++;
        const m = /^[A-Za-z_$][\w$]*/.exec(text.slice(i));
        if (!m) return null;
        steps.push(m[0]);
        i += m[0].length;
      } else if (text[i] === '[') {
        const num = /^\[(\d+)\]/.exec(text.slice(i, i + 24));
        if (num) {
          steps.push(Number(num[1]));
          i += num[0].length;
          continue;
        }
        const str = /^\["(?:[^"\\]|\\.)*"\]/.exec(text.slice(i));
        if (!str) return null;
        try { steps.push(JSON.parse(str[0].slice(1, -1))); } catch (e) { return null; }
        i += str[0].length;
      } else {
        return null;
      }
    }
    return steps;
  }

  function fragmentOf(steps) {
    return '#' + encodeURIComponent(displayPath(steps))
      .replace(/%5B/g, '[').replace(/%5D/g, ']');
  }

  // Follows `steps` from the root; undefined when they lead nowhere.
  function valueAt(steps) {
    let v = data;
    for (const step of steps) {
      const kind = kindOf(v);
      if (kind !== 'list' && kind !== 'object') return undefined;
      if (stepIndex(v, kind, step) < 0) return undefined;
      v = childAt(v, kind, step);
    }
    return v;
  }

  // A JSON Pointer such as /fields/cores/1 as steps.
  function pointerSteps(pointer) {
    if (pointer === '') return [];
    if (pointer[0] !== '/') return null;
    const tokens = pointer.slice(1).split('/').map(
      (t) => t.replace(/~1/g, '/').replace(/~0/g, '~'));
    const steps = [];
    let v = data;
    for (let i = 0; i < tokens.length; i++) {
      const kind = kindOf(v);
      let step;
      if (kind === 'object' && tokens[i] === 'fields' && i + 1 < tokens.length)
        step = tokens[++i];
      else if (kind === 'list' && /^\d+$/.test(tokens[i]))
        step = Number(tokens[i]);
      else
        return null;
      if (stepIndex(v, kind, step) < 0) return null;
      steps.push(step);
      v = childAt(v, kind, step);
    }
    return steps;
  }

  // The steps to the object a $ref names, or null; anchors need the index.
  function refSteps(ref) {
    if (typeof ref !== 'string') return null;
    if (ref[0] !== '#') return pointerSteps(ref);
    const id = buildIndex().anchors.get(ref.slice(1));
    return id === undefined ? null : stepsOf(id);
  }

  // --- The flat table: one entry per value, in document order --------------

  let index = null;
  function buildIndex() {
    if (index) return index;
    const t0 = performance.now();
    const parent = [], key = [], hay = [];
    const classes = new Map(), anchors = new Map();
    const values = [data], keys = [null], parents = [-1];
    while (values.length) {
      const v = values.pop(), k = keys.pop(), p = parents.pop();
      const id = parent.length;
      parent.push(p);
      key.push(k);
      const kind = kindOf(v);
      let text = typeof k === 'string' ? k + '\u0000' : '\u0000';
      switch (kind) {
        case 'int': text += v.toString() + '\u0000' + hex(v); break;
        case 'bool': case 'string': text += String(v); break;
        case 'path': text += (v.kind || '') + '\u0000' + v.path; break;
        case 'basepath': text += v.basepath; break;
        case 'symbol': text += '@' + v.symbol; break;
        case 'inner': text += '@' + v.module + '::@' + v.name; break;
        case 'object': {
          const cls = String(v.class);
          text += cls;
          let ids = classes.get(cls);
          if (!ids) classes.set(cls, ids = []);
          ids.push(id);
          if (hasOwn(v, '$anchor')) anchors.set(String(v.$anchor), id);
          const names = fieldNames(v);
          for (let i = names.length - 1; i >= 0; i--) {
            values.push(v.fields[names[i]]);
            keys.push(names[i]);
            parents.push(id);
          }
          break;
        }
        case 'list':
          for (let i = v.length - 1; i >= 0; i--) {
            values.push(v[i]);
            keys.push(i);
            parents.push(id);
          }
          break;
      }
      hay.push(text.toLowerCase());
    }
    index = { parent, key, hay, classes, anchors, ms: performance.now() - t0 };
    return index;
  }

  function stepsOf(id) {
    const steps = [];
    for (; index.parent[id] !== -1; id = index.parent[id]) steps.push(index.key[id]);
    return steps.reverse();
  }

  // --- The tree ------------------------------------------------------------

  const tree = $('tree');
  let pendingRefs = [];

  function summary(row, v, kind) {
    switch (kind) {
      case 'object': {
        row.append(el('span', 'cls', String(v.class)));
        const n = fieldNames(v).length;
        row.append(el('span', 'meta', n === 1 ? '1 field' : n + ' fields'));
        if (hasOwn(v, '$anchor')) {
          const a = el('span', 'anchor', '#' + v.$anchor);
          a.title = 'shared: linked from elsewhere';
          row.append(a);
        }
        return;
      }
      case 'list':
        row.append(el('span', 'meta', 'list [' + v.length + ']'));
        return;
      case 'int': {
        const s = el('span', 'int');
        s.append(el('span', 'dec', v.toString()), el('span', 'hex', hex(v)));
        s.title = hex(v) + ' = ' + v.toString();
        row.append(s);
        return;
      }
      case 'bool': row.append(el('span', 'bool', String(v))); return;
      case 'string': {
        const text = JSON.stringify(v);
        const s = el('span', 'str', text.length > LONG ? text.slice(0, LONG) + '\u2026' : text);
        row.append(s);
        if (text.length > LONG) {
          const b = el('button', 'whole', 'all ' + v.length + ' characters');
          b.type = 'button';
          b.addEventListener('click', (e) => {
            e.stopPropagation();
            s.textContent = text;
            b.remove();
          });
          row.append(b);
        }
        return;
      }
      case 'unknown': row.append(el('span', 'unknown', 'unknown')); return;
      case 'path':
        row.append(el('span', 'badge path', 'path'),
                   el('span', 'kind', v.kind === null ? 'empty' : String(v.kind)),
                   el('span', 'pathstr', String(v.path)));
        return;
      case 'basepath':
        row.append(el('span', 'badge basepath', 'base path'),
                   el('span', 'pathstr', String(v.basepath)));
        return;
      case 'symbol':
        row.append(el('span', 'badge symbol', 'symbol'),
                   el('span', 'sym', '@' + v.symbol));
        return;
      case 'inner':
        row.append(el('span', 'badge inner', 'ref'),
                   el('span', 'sym', '@' + v.module + '::@' + v.name));
        return;
      case 'ref': {
        const a = el('a', 'ref');
        a.omRef = v.$ref;
        row.append(a);
        if (typeof v.$ref === 'string' && v.$ref[0] === '#' && !index) {
          a.textContent = '\u2192 ' + v.$ref;
          pendingRefs.push(a);
        } else {
          labelRef(a);
        }
      }
    }
  }

  function labelRef(a) {
    const steps = refSteps(a.omRef);
    if (!steps) {
      a.textContent = '\u2192 ? ' + String(a.omRef);
      return;
    }
    a.omSteps = steps;
    a.textContent = '\u2192 ' + displayPath(steps);
    a.href = fragmentOf(steps);
  }

  function makeItem(v, step, steps) {
    const li = el('li');
    li.setAttribute('role', 'treeitem');
    li.setAttribute('aria-selected', 'false');
    li.tabIndex = -1;
    const kind = kindOf(v);
    li.omValue = v;
    li.omKind = kind;
    li.omSteps = steps;
    const row = el('div', 'row');
    const twisty = el('span', 'twisty');
    twisty.setAttribute('aria-hidden', 'true');
    row.append(twisty);
    if (childCount(v, kind) > 0) li.setAttribute('aria-expanded', 'false');
    if (typeof step === 'number') row.append(el('span', 'key index', '[' + step + ']'));
    else if (step !== null) row.append(el('span', 'key', step));
    summary(row, v, kind);
    li.append(row);
    return li;
  }

  function makeMore(text, action) {
    const li = el('li', 'more');
    li.setAttribute('role', 'treeitem');
    li.tabIndex = -1;
    li.omAction = action;
    const row = el('div', 'row');
    row.append(el('span', 'twisty'), el('span', null, text));
    li.append(row);
    return li;
  }

  function isExpanded(li) { return li.getAttribute('aria-expanded') === 'true'; }
  function groupOf(li) { return isExpanded(li) ? li.lastChild : null; }

  // Shows children [lo, hi) of `li`, with items that page in the rest;
  // paging in keeps the children already shown as they are.
  function fillGroup(li, group, lo, hi) {
    group.textContent = '';
    group.omLo = group.omHi = lo;
    group.append(...childItems(li, lo, hi));
    group.omHi = hi;
    addPagers(li, group);
  }

  function childItems(li, lo, hi) {
    const v = li.omValue, kind = li.omKind, items = [];
    for (let i = lo; i < hi; i++) {
      const step = childStep(v, kind, i);
      items.push(makeItem(childAt(v, kind, step), step, li.omSteps.concat([step])));
    }
    return items;
  }

  function addPagers(li, group) {
    const n = childCount(li.omValue, li.omKind), lo = group.omLo, hi = group.omHi;
    if (lo > 0 && !(group.firstChild && group.firstChild.omAction)) {
      group.prepend(makeMore('\u25B4 ' + lo + ' earlier', () => {
        group.firstChild.remove();
        const newLo = Math.max(0, lo - PAGE), items = childItems(li, newLo, lo);
        group.prepend(...items);
        group.omLo = newLo;
        addPagers(li, group);
        return items[items.length - 1];
      }));
    }
    if (hi < n && !(group.lastChild && group.lastChild.omAction)) {
      group.append(makeMore('\u25BE ' + Math.min(PAGE, n - hi) + ' more of ' + (n - hi) +
                            ' (' + n + ' in all)', () => {
        group.lastChild.remove();
        const items = childItems(li, hi, Math.min(n, hi + PAGE));
        group.append(...items);
        group.omHi = hi + items.length;
        addPagers(li, group);
        return items[0];
      }));
    }
  }

  function expand(li, around) {
    const n = childCount(li.omValue, li.omKind);
    if (!n) return;
    let group = groupOf(li);
    const lo = around === undefined ? 0 : Math.floor(around / PAGE) * PAGE;
    if (group && (around === undefined || (around >= group.omLo && around < group.omHi)))
      return;
    if (!group) {
      group = el('ul');
      group.setAttribute('role', 'group');
      li.append(group);
      li.setAttribute('aria-expanded', 'true');
    }
    fillGroup(li, group, lo, Math.min(n, lo + PAGE));
  }

  function collapse(li) {
    if (!isExpanded(li)) return;
    li.lastChild.remove();
    li.setAttribute('aria-expanded', 'false');
    if (selected && !selected.isConnected) select(li, true);
  }

  function childItem(li, step) {
    const i = stepIndex(li.omValue, li.omKind, step);
    if (i < 0) return null;
    expand(li, i);
    const group = li.lastChild;
    return group.children[i - group.omLo + (group.omLo > 0 ? 1 : 0)];
  }

  // --- Selection, reveal, breadcrumb -----------------------------------

  let selected = null, targeted = null;

  function select(li, focus) {
    if (selected) {
      selected.classList.remove('selected');
      selected.setAttribute('aria-selected', 'false');
      selected.tabIndex = -1;
    }
    selected = li;
    li.classList.add('selected');
    li.setAttribute('aria-selected', 'true');
    li.tabIndex = 0;
    if (focus) li.focus({ preventScroll: true });
    li.firstChild.scrollIntoView({ block: 'nearest' });
    if (li.omSteps) {
      showCrumbs(li.omSteps);
      try {
        history.replaceState(null, '', fragmentOf(li.omSteps));
      } catch (e) { /* a sandboxed frame has no history to write */ }
    }
  }

  function reveal(steps, focus) {
    let li = tree.firstChild;
    for (const step of steps) {
      const next = childItem(li, step);
      if (!next) break;
      li = next;
    }
    if (targeted) targeted.classList.remove('target');
    targeted = li;
    li.classList.add('target');
    select(li, focus);
    li.firstChild.scrollIntoView({ block: 'center' });
    return li;
  }

  function showCrumbs(steps) {
    const box = $('crumb-path');
    box.textContent = '';
    const rootButton = el('button', null, rootLabel || '(root)');
    rootButton.type = 'button';
    rootButton.addEventListener('click', () => reveal([], true));
    box.append(rootButton);
    for (let i = 0; i < steps.length; i++) {
      const step = steps[i];
      const text = typeof step === 'number' ? '[' + step + ']'
        : IDENT.test(step) ? '.' + step : '[' + JSON.stringify(step) + ']';
      const b = el('button', null, text);
      b.type = 'button';
      const prefix = steps.slice(0, i + 1);
      b.addEventListener('click', () => reveal(prefix, true));
      box.append(b);
    }
    box.omPath = displayPath(steps);
  }

  $('copy').addEventListener('click', () => {
    const text = $('crumb-path').omPath || displayPath([]);
    const done = () => { $('copy').textContent = 'copied'; setTimeout(() => { $('copy').textContent = 'copy'; }, 1200); };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(text).then(done, () => copyBySelection(text, done));
    } else {
      copyBySelection(text, done);
    }
  });

  function copyBySelection(text, done) {
    const area = el('textarea');
    area.value = text;
    document.body.append(area);
    area.select();
    try { if (document.execCommand('copy')) done(); } catch (e) { /* nothing to copy to */ }
    area.remove();
  }

  // --- Mouse and keyboard in the tree --------------------------------------

  function itemOf(node) {
    while (node && node !== tree) {
      if (node.getAttribute && node.getAttribute('role') === 'treeitem') return node;
      node = node.parentNode;
    }
    return null;
  }

  function activateMore(li) {
    const next = li.omAction();
    if (next) select(next, true);
  }

  tree.addEventListener('click', (e) => {
    const li = itemOf(e.target);
    if (!li) return;
    const a = e.target.closest('a.ref');
    if (a) {
      e.preventDefault();
      if (a.omSteps) reveal(a.omSteps, true);
      return;
    }
    if (li.classList.contains('more')) return activateMore(li);
    if (li.hasAttribute('aria-expanded')) isExpanded(li) ? collapse(li) : expand(li);
    select(li, true);
  });

  function visibleNext(li) {
    const group = groupOf(li);
    if (group && group.firstChild) return group.firstChild;
    for (let n = li; n && n !== tree; n = n.parentNode.parentNode) {
      if (n.nextSibling) return n.nextSibling;
      if (n.parentNode === tree) break;
    }
    return null;
  }

  function visiblePrev(li) {
    let p = li.previousSibling;
    if (!p) return li.parentNode === tree ? null : li.parentNode.parentNode;
    while (groupOf(p) && groupOf(p).lastChild) p = groupOf(p).lastChild;
    return p;
  }

  function parentItem(li) {
    return li.parentNode === tree ? null : li.parentNode.parentNode;
  }

  tree.addEventListener('keydown', (e) => {
    const li = selected || tree.firstChild;
    let next = null;
    switch (e.key) {
      case 'ArrowDown': next = visibleNext(li); break;
      case 'ArrowUp': next = visiblePrev(li); break;
      case 'ArrowRight':
        if (li.hasAttribute('aria-expanded') && !isExpanded(li)) expand(li);
        else if (groupOf(li)) next = groupOf(li).firstChild;
        break;
      case 'ArrowLeft':
        if (isExpanded(li)) collapse(li);
        else next = parentItem(li);
        break;
      case 'Home': next = tree.firstChild; break;
      case 'End':
        next = tree.firstChild;
        while (groupOf(next) && groupOf(next).lastChild) next = groupOf(next).lastChild;
        break;
      case 'Enter': case ' ': {
        if (li.classList.contains('more')) { activateMore(li); break; }
        const a = li.firstChild.querySelector('a.ref');
        if (a && a.omSteps) reveal(a.omSteps, true);
        else if (li.hasAttribute('aria-expanded')) isExpanded(li) ? collapse(li) : expand(li);
        break;
      }
      default: return;
    }
    e.preventDefault();
    if (next) select(next, true);
  });

  document.addEventListener('keydown', (e) => {
    const t = e.target;
    const typing = t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA');
    if (e.key === '/' && !typing && !e.ctrlKey && !e.metaKey && !e.altKey) {
      e.preventDefault();
      $('search').focus();
      $('search').select();
    }
  });

  // --- Hex -----------------------------------------------------------------

  $('hex').addEventListener('click', () => {
    const on = !tree.classList.contains('hexmode');
    tree.classList.toggle('hexmode', on);
    $('hex').setAttribute('aria-pressed', String(on));
  });

  // --- Search --------------------------------------------------------------

  const search = $('search');
  let hits = [], current = -1, searched = null, timer = 0;
  const view = { lastSearchMs: 0 };

  function runSearch(query) {
    clearTimeout(timer);
    const idx = buildIndex();
    const t0 = performance.now();
    const q = query.toLowerCase();
    hits = [];
    if (q) {
      const hay = idx.hay;
      for (let i = 0, n = hay.length; i < n; i++)
        if (hay[i].indexOf(q) !== -1) hits.push(i);
    }
    view.lastSearchMs = performance.now() - t0;
    searched = query;
    current = -1;
    showHits();
    return hits.length;
  }

  function showHits() {
    const box = $('hits');
    if (!searched) box.textContent = '';
    else if (!hits.length) box.textContent = 'no hits';
    else if (current < 0) box.textContent = hits.length + (hits.length === 1 ? ' hit' : ' hits');
    else box.textContent = (current + 1) + ' of ' + hits.length;
  }

  function step(delta) {
    if (search.value !== searched) runSearch(search.value);
    if (!hits.length) return;
    current = current < 0 ? (delta > 0 ? 0 : hits.length - 1)
      : (current + delta + hits.length) % hits.length;
    showHits();
    reveal(stepsOf(hits[current]), false);
  }

  search.addEventListener('input', () => {
    clearTimeout(timer);
    timer = setTimeout(() => runSearch(search.value), 150);
  });
  search.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      step(e.shiftKey ? -1 : 1);
    } else if (e.key === 'Escape') {
      search.value = '';
      runSearch('');
      if (selected) selected.focus();
    }
  });
  $('next').addEventListener('click', () => step(1));
  $('prev').addEventListener('click', () => step(-1));

  // --- Class index ---------------------------------------------------------

  function showClasses() {
    const idx = buildIndex();
    const names = Array.from(idx.classes.keys()).sort();
    $('class-total').textContent = '(' + names.length + ')';
    const list = $('class-list');
    let shown = 0;
    const more = () => {
      const end = Math.min(names.length, shown + PAGE);
      for (; shown < end; shown++) {
        const name = names[shown];
        const li = el('li');
        const b = el('button');
        b.type = 'button';
        b.append(el('span', 'cls', name), el('span', 'count', String(idx.classes.get(name).length)));
        b.addEventListener('click', () => showObjects(name, b));
        li.append(b);
        list.append(li);
      }
      if (shown < names.length) {
        const li = el('li');
        const b = el('button', null, (names.length - shown) + ' more classes');
        b.type = 'button';
        b.addEventListener('click', () => { li.remove(); more(); });
        li.append(b);
        list.append(li);
      }
    };
    more();
  }

  function showObjects(name, button) {
    for (const b of document.querySelectorAll('#class-list button.chosen')) b.classList.remove('chosen');
    button.classList.add('chosen');
    const ids = index.classes.get(name);
    $('class-objects').hidden = false;
    $('class-objects-title').textContent = name + ' (' + ids.length + ')';
    const list = $('class-object-list');
    list.textContent = '';
    let shown = 0;
    const more = () => {
      const end = Math.min(ids.length, shown + PAGE);
      for (; shown < end; shown++) {
        const steps = stepsOf(ids[shown]);
        const li = el('li');
        const b = el('button', null, displayPath(steps));
        b.type = 'button';
        b.addEventListener('click', () => reveal(steps, true));
        li.append(b);
        list.append(li);
      }
      if (shown < ids.length) {
        const li = el('li');
        const b = el('button', null, (ids.length - shown) + ' more');
        b.type = 'button';
        b.addEventListener('click', () => { li.remove(); more(); });
        li.append(b);
        list.append(li);
      }
    };
    more();
  }

  // --- Start ---------------------------------------------------------------

  function openFragment() {
    let text;
    try { text = decodeURIComponent(location.hash.slice(1)); } catch (e) { return false; }
    if (!text) return false;
    const steps = parsePath(text);
    if (!steps || valueAt(steps) === undefined) return false;
    reveal(steps, true);
    return true;
  }

  document.title = (rootLabel || 'Value') + ' \u2014 object model';
  $('title').textContent = rootLabel || 'Value';
  const root = makeItem(data, null, []);
  tree.append(root);
  expand(root);
  if (!openFragment()) select(root, false);
  window.addEventListener('hashchange', openFragment);

  window.omView = view;
  view.search = runSearch;
  view.selectedPath = () => (selected && selected.omSteps ? displayPath(selected.omSteps) : null);
  view.reveal = (path) => { const s = parsePath(path); return s ? reveal(s, true) : null; };
  view.renderedMs = performance.now();
  requestAnimationFrame(() => setTimeout(() => {
    view.paintedMs = performance.now();
    buildIndex();
    view.indexMs = index.ms;
    for (const a of pendingRefs) labelRef(a);
    pendingRefs = [];
    showClasses();
    view.ready = true;
  }, 0));
})();
