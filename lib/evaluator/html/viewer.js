// Interactive view of an evaluated object graph: the JSON that om-eval
// writes, embedded in the page, and a side table of class shapes and of
// where each object was created and with which actual parameters. The DOM is
// built with createElement and textContent only and holds just the expanded
// part of the tree; children are shown a page at a time, and expanding many
// rows goes a slice at a time. Search, the filter, the class index and the
// details run over a flat table of the data built once, after the first
// paint.
'use strict';
(function () {
  const PAGE = 200;
  // Rows nest at most this deep: browsers fail on much deeper documents.
  const MAX_DEPTH = 400;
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
    const parent = [], key = [], hay = [], objects = [], objv = [];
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
          objects.push(id);
          objv.push(v);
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
    // Subtree sizes: the children of a value follow it, each after the
    // subtree of the one before.
    const n = parent.length, size = new Int32Array(n).fill(1);
    for (let i = n - 1; i > 0; i--) size[parent[i]] += size[i];
    index = { parent, key, hay, classes, anchors, objects, objv, size, kids: new Map(),
              ms: performance.now() - t0 };
    return index;
  }

  function stepsOf(id) {
    const steps = [];
    for (; index.parent[id] !== -1; id = index.parent[id]) steps.push(index.key[id]);
    return steps.reverse();
  }

  // The ids of the children of value `id`.
  function kidsOf(id, count) {
    let kids = index.kids.get(id);
    if (!kids) {
      kids = new Int32Array(count);
      for (let i = 0, c = id + 1; i < count; i++, c += index.size[c]) kids[i] = c;
      index.kids.set(id, kids);
    }
    return kids;
  }

  // --- The side table: classes, types, where objects were created ----------

  let details = null;
  // The classes with their parameters ([name, type] pairs) and field types
  // (-1: the class type of the object held), and per object in document
  // order where it was created and its actual parameters, when the table fits
  // the data.
  function sideTable() {
    if (details) return details;
    details = { type: null, classes: new Map(), objects: null, values: [], where: () => null };
    let raw;
    try { raw = parseData($('om-details').textContent); } catch (e) { return details; }
    if (!raw || typeof raw !== 'object') return details;
    const arr = (x) => (Array.isArray(x) ? x : []);
    const strings = arr(raw.strings), shapes = arr(raw.shapes);
    const str = (i) => (typeof strings[i] === 'string' ? strings[i] : '?');
    if (typeof raw.type === 'string') details.type = raw.type;
    const order = [];
    for (const c of arr(raw.classes)) {
      const shape = Array.isArray(c) ? shapes[c[1]] : null;
      if (!Array.isArray(shape)) return details;
      const p = arr(shape[0]), params = [];
      for (let i = 0; i + 1 < p.length; i += 2) params.push([str(p[i]), str(p[i + 1])]);
      const name = str(c[0]);
      order.push(name);
      details.classes.set(name, { params, fields: arr(shape[1]).map((t) => (t === -1 ? -1 : str(t))) });
    }
    // The objects' entries follow the objects in document order; a table
    // written for other data is left out.
    const idx = buildIndex(), objs = raw.objects, seen = new Set();
    let k = 0;
    for (const v of idx.objv) {
      const name = String(v.class);
      if (seen.has(name)) continue;
      seen.add(name);
      if (order[k++] !== name) return details;
    }
    if (!Array.isArray(objs) || objs.length !== idx.objects.length || k !== order.length)
      return details;
    const files = arr(raw.files), locs = arr(raw.locations);
    details.where = (n) => (n >= 0 && 3 * n + 2 < locs.length && typeof files[locs[3 * n]] === 'string'
      ? files[locs[3 * n]] + ':' + locs[3 * n + 1] + ':' + locs[3 * n + 2] : null);
    details.values = arr(raw.values);
    details.objects = objs;
    details.ordinal = new Map();
    for (let i = 0; i < idx.objects.length; i++) details.ordinal.set(idx.objects[i], i);
    return details;
  }

  // The element type of a list type such as `!om.list<!om.integer>`.
  function elementType(type) {
    return typeof type === 'string' && type.startsWith('!om.list<') && type.endsWith('>')
      ? type.slice(9, -1) : null;
  }

  // The class of the object `v` holds or links to.
  function heldClass(v) {
    const kind = kindOf(v);
    if (kind === 'object') return String(v.class);
    if (kind !== 'ref') return null;
    const steps = refSteps(v.$ref), target = steps && valueAt(steps);
    return target && kindOf(target) === 'object' ? String(target.class) : null;
  }

  // The type of the value at `steps`: the declared type of its field or list.
  function typeAt(steps) {
    const side = sideTable();
    let v = data, type = side.type, id = 0;
    for (const step of steps) {
      const kind = kindOf(v), i = stepIndex(v, kind, step);
      if (i < 0) return null;
      const child = childAt(v, kind, step);
      if (kind === 'object') {
        const c = side.classes.get(String(v.class));
        type = c && i < c.fields.length ? c.fields[i] : null;
        if (type === -1) {
          const held = heldClass(child);
          type = held === null ? null : '!om.class.type<@' + held + '>';
        } else if (type === '!om.any') {
          const entry = objectEntry(id), last = entry && entry[entry.length - 1];
          if (last && typeof last === 'object' && !Array.isArray(last) && hasOwn(last, step))
            type = String(last[step]);
        }
      } else {
        type = elementType(type);
      }
      id = kidsOf(id, childCount(v, kind))[i];
      v = child;
    }
    return type;
  }

  function objectEntry(id) {
    const side = sideTable();
    if (!side.objects) return null;
    const i = side.ordinal.get(id);
    return i === undefined ? null : side.objects[i];
  }

  // --- Previews and short forms ----------------------------------------------

  // Characters of a preview; the row's width cuts it further.
  const PREVIEW = 160;

  function intSpan(v, cls) {
    const s = el('span', cls || 'int');
    s.append(el('span', 'dec', v.toString()), el('span', 'hex', hex(v)));
    return s;
  }

  function clip(text, n) { return text.length > n ? text.slice(0, n) + '\u2026' : text; }

  // A value in a few characters: scalars in full (strings and paths cut),
  // objects by class, lists by their first scalars.
  function shortForm(v, kind, nested) {
    switch (kind) {
      case 'int': return intSpan(v);
      case 'bool': return el('span', 'bool', String(v));
      case 'string': return el('span', 'str', clip(JSON.stringify(v), 40));
      case 'unknown': return el('span', 'unknown', 'unknown');
      case 'path': return el('span', 'pathstr', v.path ? clip(String(v.path), 40) : 'empty path');
      case 'basepath':
        return el('span', 'pathstr', v.basepath ? clip(String(v.basepath), 40) : 'empty base path');
      case 'symbol': return el('span', 'sym', '@' + v.symbol);
      case 'inner': return el('span', 'sym', '@' + v.module + '::@' + v.name);
      case 'ref': return el('span', 'meta', '\u2192 ' + String(v.$ref));
      case 'object': return el('span', 'cls', String(v.class));
      case 'list': {
        if (nested || !v.slice(0, 4).every((e) => SCALAR.has(kindOf(e))))
          return el('span', 'meta', 'list [' + v.length + ']');
        const s = el('span', 'meta', '[');
        for (let i = 0; i < v.length && i < 4; i++) {
          if (i) s.append(', ');
          s.append(shortForm(v[i], kindOf(v[i]), true));
        }
        s.append(v.length > 4 ? ', \u2026]' : ']');
        return s;
      }
    }
    return el('span', 'meta', '?');
  }

  const SCALAR = new Set(['int', 'bool', 'string', 'unknown', 'path', 'basepath', 'symbol', 'inner']);

  // `{size_bytes: 32768, ways: 4}` for an object, `[0, 65536]` for a list.
  function preview(v, kind) {
    const box = el('span', 'preview');
    box.setAttribute('aria-hidden', 'true');
    let used = 0, more = false, first = true;
    const add = (label, item, ik) => {
      if (used > PREVIEW) { more = true; return false; }
      if (!first) box.append(', ');
      first = false;
      if (label !== null) box.append(el('span', 'pkey', label + ': '));
      box.append(shortForm(item, ik));
      used += (label ? label.length + 2 : 0) + 12;
      return true;
    };
    if (kind === 'object') {
      box.append('{');
      for (const name of fieldNames(v)) {
        const item = v.fields[name], ik = kindOf(item);
        if (!SCALAR.has(ik)) { more = true; continue; }
        if (!add(name, item, ik)) break;
      }
      if (more) box.append(first ? '\u2026' : ', \u2026');
      box.append('}');
    } else {
      box.append('[');
      for (let i = 0; i < v.length && i < 20; i++)
        if (!add(null, v[i], kindOf(v[i]))) break;
      if (more || v.length > 20) box.append(', \u2026');
      box.append(']');
    }
    return box;
  }

  // --- The tree ------------------------------------------------------------

  const tree = $('tree');
  let pendingRefs = [];
  // Integers shown in the other base than the rest, by path.
  const flipped = new Set();

  function summary(row, v, kind, steps) {
    switch (kind) {
      case 'object': {
        row.append(el('span', 'cls', String(v.class)));
        const n = fieldNames(v).length;
        row.append(el('span', 'meta count', n === 1 ? '1 field' : n + ' fields'));
        if (n) row.append(preview(v, kind));
        if (hasOwn(v, '$anchor')) {
          const a = el('span', 'anchor', '#' + v.$anchor);
          a.title = 'shared: linked from elsewhere';
          row.append(a);
        }
        return;
      }
      case 'list':
        row.append(el('span', 'meta', 'list [' + v.length + ']'));
        if (v.length) row.append(preview(v, kind));
        return;
      case 'int': {
        const s = intSpan(v);
        s.dataset.kind = 'integer';
        s.title = hex(v) + ' = ' + v.toString();
        if (flipped.size && flipped.has(displayPath(steps))) s.classList.add('flip');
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

  function makeItem(v, step, steps, id) {
    const li = el('li');
    li.setAttribute('role', 'treeitem');
    li.setAttribute('aria-selected', 'false');
    li.tabIndex = -1;
    const kind = kindOf(v);
    li.omValue = v;
    li.omKind = kind;
    li.omSteps = steps;
    li.omId = id;
    const row = el('div', 'row');
    const twisty = el('span', 'twisty');
    twisty.setAttribute('aria-hidden', 'true');
    row.append(twisty);
    const deepest = steps.length >= MAX_DEPTH;
    if (childCount(v, kind) > 0 && !deepest && (!filter || id === undefined || filter.anc[id]))
      li.setAttribute('aria-expanded', 'false');
    if (typeof step === 'number') row.append(el('span', 'key index', '[' + step + ']'));
    else if (step !== null) row.append(el('span', 'key', step));
    summary(row, v, kind, steps);
    markChange(li, steps);
    if (deepest && childCount(v, kind) > 0)
      row.append(el('span', 'meta', '(' + MAX_DEPTH + ' levels deep: the details show its fields)'));
    if (filter && id !== undefined && filter.hit[id]) li.classList.add('hit');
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

  // The index id of an item, once the index is built.
  function idOf(li) {
    if (li.omId !== undefined || !index) return li.omId;
    // Up to the nearest item with an id (the root's is 0), then down.
    const chain = [];
    for (let n = li; n && n.omId === undefined; n = parentItem(n)) chain.push(n);
    const top = chain[chain.length - 1];
    if (!parentItem(top)) top.omId = 0;
    for (let k = chain.length - 1; k >= 0; k--) {
      const n = chain[k], up = parentItem(n);
      if (!up) continue;
      const i = stepIndex(up.omValue, up.omKind, n.omSteps[n.omSteps.length - 1]);
      n.omId = kidsOf(up.omId, childCount(up.omValue, up.omKind))[i];
    }
    return li.omId;
  }

  // The children an item shows: all (null), or under the filter the
  // positions of those that match or lead to a match.
  function shownChildren(li) {
    if (!filter) return null;
    const id = idOf(li), n = childCount(li.omValue, li.omKind);
    const kids = kidsOf(id, n), list = [];
    for (let i = 0; i < n; i++) if (filter.keep[kids[i]]) list.push(i);
    return list;
  }

  function expandable(li) {
    return li.hasAttribute('aria-expanded') && (!filter || !!filter.anc[idOf(li)]);
  }

  // Shows the children at positions [lo, hi) of `li`, with items that page
  // in the rest; paging in keeps the children already shown as they are.
  function fillGroup(li, group, lo, hi) {
    group.textContent = '';
    group.omLo = group.omHi = lo;
    group.append(...childItems(li, group, lo, hi));
    group.omHi = hi;
    addPagers(li, group);
  }

  function childItems(li, group, lo, hi) {
    const v = li.omValue, kind = li.omKind, items = [], list = group.omList;
    const kids = index && idOf(li) !== undefined ? kidsOf(idOf(li), childCount(v, kind)) : null;
    for (let p = lo; p < hi; p++) {
      const i = list ? list[p] : p;
      const step = childStep(v, kind, i);
      items.push(makeItem(childAt(v, kind, step), step, li.omSteps.concat([step]),
                          kids ? kids[i] : undefined));
    }
    made += items.length;
    return items;
  }

  function groupSize(li, group) {
    return group.omList ? group.omList.length : childCount(li.omValue, li.omKind);
  }

  function addPagers(li, group) {
    const n = groupSize(li, group), lo = group.omLo, hi = group.omHi;
    if (lo > 0 && !(group.firstChild && group.firstChild.omAction)) {
      group.prepend(makeMore('\u25B4 ' + lo + ' earlier', () => {
        group.firstChild.remove();
        const newLo = Math.max(0, lo - PAGE), items = childItems(li, group, newLo, lo);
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
        const items = childItems(li, group, hi, Math.min(n, hi + PAGE));
        group.append(...items);
        group.omHi = hi + items.length;
        addPagers(li, group);
        return items[0];
      }));
    }
  }

  // Expands `li`, showing the page of children around position `around`.
  function expand(li, around) {
    if (!expandable(li)) return;
    let group = groupOf(li);
    const lo = around === undefined ? 0 : Math.floor(around / PAGE) * PAGE;
    if (group && (around === undefined || (around >= group.omLo && around < group.omHi)))
      return;
    if (!group) {
      group = el('ul');
      group.setAttribute('role', 'group');
      group.omList = shownChildren(li);
      li.append(group);
      li.setAttribute('aria-expanded', 'true');
    }
    fillGroup(li, group, lo, Math.min(groupSize(li, group), lo + PAGE));
  }

  function collapse(li) {
    if (!isExpanded(li)) return;
    li.lastChild.remove();
    li.setAttribute('aria-expanded', 'false');
    if (selected && !selected.isConnected) select(li, true);
  }

  function childItem(li, step) {
    let i = stepIndex(li.omValue, li.omKind, step);
    if (i < 0) return null;
    if (filter) {
      i = shownChildren(li).indexOf(i);
      if (i < 0) return null;
    }
    expand(li, i);
    const group = groupOf(li);
    if (!group) return null;
    return group.children[i - group.omLo + (group.omLo > 0 ? 1 : 0)];
  }

  // --- Expand all, a subtree, and the filter's expansion ---------------------

  // Rows one press of "Expand all" (or `*`) adds at most; pressing again
  // goes on from there.
  const EXPAND_LIMIT = 5000;
  let made = 0, job = null;
  const status = $('status');
  const channel = new MessageChannel();
  channel.port1.onmessage = () => { if (job) runJob(); };

  // Expands `from` and the rows below it in document order, PAGE rows per
  // task so that the page keeps answering; `done` runs at the end.
  function expandBelow(from, done) {
    job = { stack: [from], start: made, done: done || null, t0: performance.now() };
    view.expanding = true;
    runJob();
  }

  function runJob() {
    const j = job, sliceEnd = made + PAGE, limit = j.start + EXPAND_LIMIT;
    while (j.stack.length && made < sliceEnd && made < limit) {
      const li = j.stack.pop();
      if (!li.isConnected || li.omAction) continue;
      expand(li);
      const group = groupOf(li);
      if (!group) continue;
      for (let c = group.lastChild; c; c = c.previousSibling)
        if (c.hasAttribute('aria-expanded')) j.stack.push(c);
    }
    if (j.stack.length && made < limit) {
      status.textContent = 'expanding\u2026 ' + (made - j.start) + ' rows';
      channel.port2.postMessage(0);
      return;
    }
    status.textContent = j.stack.length
      ? (made - j.start) + ' rows expanded; Expand all again for more' : '';
    job = null;
    view.expanding = false;
    view.lastExpandMs = performance.now() - j.t0;
    if (j.done) j.done();
  }

  function stopJob() {
    job = null;
    view.expanding = false;
    status.textContent = '';
  }

  function expandAll() { expandBelow(tree.firstChild); }

  function collapseAll() {
    stopJob();
    const root = tree.firstChild;
    collapse(root);
    expand(root);
    if (!selected || !selected.isConnected) select(root, false);
  }

  $('expand-all').addEventListener('click', expandAll);
  $('collapse-all').addEventListener('click', collapseAll);

  // --- Filter --------------------------------------------------------------

  // Under the filter: `hit` marks the values that match the search, `anc`
  // those that lead to a match, `keep` both.
  let filter = null, filterOn = false, saved = null;

  // The paths of the expanded items, parents first.
  function expandedPaths() {
    const paths = [];
    for (const li of tree.querySelectorAll('[aria-expanded="true"]')) paths.push(li.omSteps);
    return paths;
  }

  function rebuild(paths, selectedSteps) {
    stopJob();
    tree.textContent = '';
    selected = targeted = null;
    const root = makeItem(data, null, [], index ? 0 : undefined);
    tree.append(root);
    expand(root);
    for (const steps of paths) {
      let li = root;
      for (const step of steps) { li = li && childItem(li, step); }
      if (li) expand(li);
    }
    if (selectedSteps) reveal(selectedSteps, false, true);
    else select(root, false);
  }

  function applyFilter() {
    const idx = buildIndex(), t0 = performance.now();
    const was = selected && selected.omSteps;
    if (!filterOn || !searched) {
      if (filter) {
        filter = null;
        rebuild(saved || [], was);
      }
      view.lastFilterMs = performance.now() - t0;
      return;
    }
    if (!filter) saved = expandedPaths();
    const n = idx.parent.length;
    const keep = new Uint8Array(n), hit = new Uint8Array(n), anc = new Uint8Array(n);
    keep[0] = 1;
    for (const h of hits) {
      hit[h] = keep[h] = 1;
      for (let id = idx.parent[h]; id !== -1 && !anc[id]; id = idx.parent[id]) anc[id] = keep[id] = 1;
    }
    filter = { keep, hit, anc };
    const keepSelected = was && hitsOn(was) ? was : null;
    rebuild([], keepSelected);
    // The ancestors of matches open, a slice at a time.
    const t1 = performance.now();
    expandBelow(tree.firstChild, () => {
      view.lastFilterMs = (t1 - t0) + view.lastExpandMs;
      if (selected) selected.firstChild.scrollIntoView({ block: 'nearest' });
    });
  }

  // Whether the value at `steps` is still shown under the filter.
  function hitsOn(steps) {
    let v = data, id = 0;
    for (const step of steps) {
      const kind = kindOf(v), i = stepIndex(v, kind, step);
      if (i < 0) return false;
      id = kidsOf(id, childCount(v, kind))[i];
      if (!filter.keep[id]) return false;
      v = childAt(v, kind, step);
    }
    return true;
  }

  const filterButton = $('filter');
  filterButton.addEventListener('click', () => {
    filterOn = !filterOn;
    filterButton.setAttribute('aria-pressed', String(filterOn));
    if (search.value !== searched) runSearch(search.value);
    applyFilter();
  });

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
      showDetails(li);
      try {
        history.replaceState(null, '', fragmentOf(li.omSteps));
      } catch (e) { /* a sandboxed frame has no history to write */ }
    }
  }

  function reveal(steps, focus, quiet) {
    let li = tree.firstChild;
    for (const step of steps) {
      const next = childItem(li, step);
      if (!next) break;
      li = next;
    }
    if (targeted) targeted.classList.remove('target');
    targeted = li;
    if (!quiet) li.classList.add('target');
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

  // --- Details ---------------------------------------------------------------

  const panel = $('details');

  function linkTo(steps, text) {
    const b = el('button', 'link', text || displayPath(steps));
    b.type = 'button';
    b.addEventListener('click', () => reveal(steps, true));
    return b;
  }

  // An actual parameter: a value the data holds, by its position, or a short
  // form of the side table's.
  function actualForm(a) {
    const side = sideTable();
    if (typeof a === 'number' && a >= 0) {
      if (a >= index.parent.length) return el('span', 'meta', '?');
      const steps = stepsOf(a), v = valueAt(steps), kind = kindOf(v);
      if (kind === 'object') return linkTo(steps, '\u2192 ' + displayPath(steps));
      if (kind === 'string') return el('span', 'str', clip(JSON.stringify(v), LONG));
      const s = el('span');
      s.append(shortForm(v, kind));
      return s;
    }
    return typeof a === 'number' ? shortValue(side.values[-1 - a]) : el('span', 'meta', '?');
  }

  function shortValue(a) {
    if (a === null) return el('span', 'unknown', 'unknown');
    switch (typeof a) {
      case 'number': case 'bigint': return intSpan(a, 'int plain');
      case 'boolean': return el('span', 'bool', String(a));
      case 'string': return el('span', 'str', JSON.stringify(a));
    }
    if (typeof a !== 'object') return el('span', 'meta', '?');
    if (hasOwn(a, '$cut')) {
      const s = el('span', 'str', JSON.stringify(String(a.$cut)) + '\u2026');
      s.append(el('span', 'meta', ' (' + a.bytes + ' bytes)'));
      return s;
    }
    if (hasOwn(a, '$class')) return el('span', 'cls', String(a.$class) + ' (an object not shown)');
    if (hasOwn(a, '$list')) {
      const s = el('span', 'meta', 'list [' + a.$list + ']');
      if (Array.isArray(a.items) && a.items.length) {
        s.append(' [');
        a.items.forEach((item, i) => { if (i) s.append(', '); s.append(shortValue(item)); });
        s.append(a.items.length < a.$list ? ', \u2026]' : ']');
      }
      return s;
    }
    const kind = kindOf(a);
    return kind === 'unknown' ? el('span', 'meta', '?') : shortForm(a, kind);
  }

  function table(head, rows) {
    const t = el('table');
    const tr = el('tr');
    for (const h of head) tr.append(el('th', null, h));
    const thead = el('thead');
    thead.append(tr);
    const body = el('tbody');
    for (const r of rows) {
      const row = el('tr');
      for (const cell of r) {
        const td = el('td');
        td.append(cell);
        row.append(td);
      }
      body.append(row);
    }
    t.append(thead, body);
    return t;
  }

  function fact(dl, term, value) {
    dl.append(el('dt', null, term));
    const dd = el('dd');
    dd.append(value);
    dl.append(dd);
  }

  function showDetails(li) {
    const steps = li.omSteps, v = li.omValue, kind = li.omKind;
    panel.textContent = '';
    panel.append(el('h2', null, 'Details'));
    panel.append(el('div', 'dpath', displayPath(steps)));
    // The rest reads the index, which is built after the first paint.
    if (!index) return;
    const dl = el('dl');
    panel.append(dl);
    const type = typeAt(steps);
    if (kind === 'object') {
      const name = String(v.class);
      fact(dl, 'Class', el('span', 'cls', name));
      if (type) fact(dl, 'Type', el('code', null, type));
      const id = idOf(li), entry = id === undefined ? null : objectEntry(id);
      const side = sideTable(), c = side.classes.get(name);
      if (entry && entry.length) {
        const loc = side.where(entry[0]);
        fact(dl, 'Created at', loc !== null ? el('code', 'loc', loc)
          : el('span', 'meta', steps.length ? 'no location' : 'instantiated by the caller'));
      }
      if (hasOwn(v, '$anchor')) fact(dl, 'Shared', el('span', 'meta', 'linked from elsewhere as #' + v.$anchor));
      const params = c && Array.isArray(c.params) ? c.params : [];
      if (params.length) {
        const actuals = entry && entry.length > params.length ? entry.slice(1, 1 + params.length) : null;
        panel.append(el('h3', null, 'Parameters'));
        panel.append(table(['name', 'type', 'value'], params.map((p, i) => [
          el('span', 'pname', String(p[0])), el('code', null, String(p[1])),
          actuals ? actualForm(actuals[i])
            : el('span', 'meta', entry && entry.length ? 'none: given its fields' : 'not recorded')])));
      }
      const names = fieldNames(v);
      if (names.length) {
        panel.append(el('h3', null, 'Fields'));
        const rows = [];
        for (const f of names.slice(0, PAGE)) {
          const fv = v.fields[f], fk = kindOf(fv);
          const target = fk === 'ref' ? refSteps(fv.$ref) : null;
          rows.push([linkTo(steps.concat([f]), f), el('code', null, typeAt(steps.concat([f])) || ''),
                     target ? linkTo(target, '\u2192 ' + displayPath(target)) : shortForm(fv, fk)]);
        }
        panel.append(table(['name', 'type', 'value'], rows));
        if (names.length > PAGE) panel.append(el('p', 'meta', (names.length - PAGE) + ' more fields'));
      }
    } else {
      if (type) fact(dl, 'Type', el('code', null, type));
      switch (kind) {
        case 'int':
          fact(dl, 'Decimal', el('span', 'int', v.toString()));
          fact(dl, 'Hexadecimal', el('span', 'int', hex(v)));
          break;
        case 'string': {
          fact(dl, 'Length', el('span', null, v.length + ' characters'));
          const pre = el('pre', 'str', clip(v, 4000));
          fact(dl, 'Value', pre);
          break;
        }
        case 'list': fact(dl, 'Length', el('span', null, v.length + ' elements')); break;
        case 'ref': {
          const a = li.firstChild.querySelector('a.ref');
          if (a && a.omSteps) fact(dl, 'Links to', linkTo(a.omSteps));
          break;
        }
        case 'path':
          fact(dl, 'Target kind', el('span', 'kind', v.kind === null ? 'empty' : String(v.kind)));
          fact(dl, 'Path', el('code', 'pathstr', String(v.path)));
          break;
        case 'basepath': fact(dl, 'Base path', el('code', 'pathstr', String(v.basepath))); break;
        default: {
          const s = el('span');
          summary(s, v, kind, steps);
          fact(dl, 'Value', s);
        }
      }
    }
    if (li.hasAttribute('aria-expanded')) {
      const tools = el('div', 'tools');
      const more = el('button', null, 'Expand subtree');
      more.type = 'button';
      more.addEventListener('click', () => { expandBelow(li); select(li, true); });
      const less = el('button', null, 'Collapse subtree');
      less.type = 'button';
      less.addEventListener('click', () => { stopJob(); collapse(li); select(li, true); });
      tools.append(more, less);
      panel.append(tools);
    }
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

  function flip(li) {
    const s = li.firstChild.querySelector('[data-kind="integer"]');
    if (!s) return false;
    const key = displayPath(li.omSteps);
    if (s.classList.toggle('flip')) flipped.add(key); else flipped.delete(key);
    return true;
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
    if (e.target.closest('[data-kind="integer"]')) flip(li);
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
    const li = itemOf(e.target) || selected || tree.firstChild;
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
      case '*':
        if (!li.omAction) expandBelow(li);
        break;
      case 'Enter': case ' ': {
        if (li.classList.contains('more')) { activateMore(li); break; }
        const a = li.firstChild.querySelector('a.ref');
        if (a && a.omSteps) reveal(a.omSteps, true);
        else if (li.hasAttribute('aria-expanded')) isExpanded(li) ? collapse(li) : expand(li);
        else if (e.key === 'Enter') flip(li);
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
    } else if (e.key === 'Escape' && document.body.classList.contains('sidebar-open')) {
      toggleSidebar(false);
    }
  });

  // --- Hex -----------------------------------------------------------------

  // The global toggle sets every integer, also those switched one by one.
  $('hex').addEventListener('click', () => {
    const on = !tree.classList.contains('hexmode');
    flipped.clear();
    for (const s of tree.querySelectorAll('.flip')) s.classList.remove('flip');
    tree.classList.toggle('hexmode', on);
    $('hex').setAttribute('aria-pressed', String(on));
  });

  // --- The sidebar on narrow windows -----------------------------------------

  const sidebarButton = $('sidebar-toggle');
  function toggleSidebar(open) {
    document.body.classList.toggle('sidebar-open', open);
    sidebarButton.setAttribute('aria-expanded', String(open));
    if (open) $('classes').focus();
  }
  sidebarButton.addEventListener('click', () =>
    toggleSidebar(!document.body.classList.contains('sidebar-open')));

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
    if (filterOn) applyFilter();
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
        b.addEventListener('click', () => {
          if (filter && !hitsOn(steps)) {
            filterOn = false;
            filterButton.setAttribute('aria-pressed', 'false');
            applyFilter();
          }
          toggleSidebar(false);
          reveal(steps, true);
        });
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

  // --- Changes: the page of om-diff ---------------------------------------
  // The changes from an older evaluation are listed beside the tree, and the
  // rows they touch carry data-change: "changed" or "added" at their path,
  // "below" on the objects and lists that hold a change (a removal marks the
  // value it was removed from).

  const SIGNS = { changed: '~', added: '+', removed: '-' };
  const changeList = (() => {
    let list;
    try { list = parseData($('om-changes').textContent); } catch (e) { return []; }
    if (!Array.isArray(list)) return [];
    return list.filter((c) => c && typeof c.path === 'string' && SIGNS[c.kind]);
  })();
  const changeKinds = new Map();
  for (const c of changeList) {
    const steps = parsePath(c.path);
    if (!steps) continue;
    if (c.kind === 'removed') steps.pop();
    else changeKinds.set(displayPath(steps), c.kind);
    for (let n = c.kind === 'removed' ? steps.length : steps.length - 1; n >= 0; n--) {
      const above = displayPath(steps.slice(0, n));
      if (changeKinds.has(above)) break;
      changeKinds.set(above, 'below');
    }
  }

  function markChange(li, steps) {
    if (!changeKinds.size) return;
    const kind = changeKinds.get(displayPath(steps));
    if (kind) li.dataset.change = kind;
  }

  // At most this many changes are listed; the rows are marked for all.
  const MAX_LISTED_CHANGES = 2000;

  function showChanges() {
    if (!changeList.length) return;
    $('changes').hidden = false;
    $('change-total').textContent = String(changeList.length);
    const ul = $('change-list');
    for (const c of changeList.slice(0, MAX_LISTED_CHANGES)) {
      const li = el('li', 'change');
      li.dataset.change = c.kind;
      li.append(el('span', 'sign', SIGNS[c.kind]));
      const steps = c.kind === 'removed' ? null : parsePath(c.path);
      if (steps && valueAt(steps) !== undefined) {
        const a = el('a', 'cpath', c.path);
        a.href = fragmentOf(steps);
        li.append(a);
      } else {
        li.append(el('span', 'cpath', c.path));
      }
      const values = [c.old, c.new].filter((v) => typeof v === 'string');
      if (values.length) li.append(el('span', 'cvalue', values.join(' \u2192 ')));
      ul.append(li);
    }
    if (changeList.length > MAX_LISTED_CHANGES)
      ul.append(el('li', 'more', '\u2026 ' + (changeList.length - MAX_LISTED_CHANGES) + ' more'));
  }

  // --- Start ---------------------------------------------------------------

  function openFragment() {
    let text;
    try { text = decodeURIComponent(location.hash.slice(1)); } catch (e) { return false; }
    if (!text) return false;
    const steps = parsePath(text);
    if (!steps || valueAt(steps) === undefined) return false;
    if (filter && !hitsOn(steps)) return false;
    reveal(steps, true);
    return true;
  }

  document.title = (rootLabel || 'Value') + ' \u2014 object model';
  $('title').textContent = rootLabel || 'Value';
  const root = makeItem(data, null, [], undefined);
  tree.append(root);
  showChanges();
  expand(root);
  if (!openFragment()) select(root, false);
  window.addEventListener('hashchange', openFragment);

  window.omView = view;
  view.search = runSearch;
  view.selectedPath = () => (selected && selected.omSteps ? displayPath(selected.omSteps) : null);
  view.reveal = (path) => { const s = parsePath(path); return s ? reveal(s, true) : null; };
  view.expandAll = expandAll;
  view.collapseAll = collapseAll;
  view.setFilter = (on) => { if (on !== filterOn) filterButton.click(); };
  view.rows = () => tree.querySelectorAll('[role="treeitem"]').length;
  view.renderedMs = performance.now();
  requestAnimationFrame(() => setTimeout(() => {
    view.paintedMs = performance.now();
    buildIndex();
    view.indexMs = index.ms;
    for (const a of pendingRefs) labelRef(a);
    pendingRefs = [];
    showClasses();
    if (selected) showDetails(selected);
    view.ready = true;
  }, 0));
})();
