#!/usr/bin/python3
"""Generate Ormali's map pictures, program icons and logo.

Run with Debian's Python (/usr/bin/python3), which has numpy, scipy and
Pillow, on a machine where tools/install-map-deps.sh has installed GMT and its
data packages:

    /usr/bin/python3 tools/mapgen.py            # writes assets/...
    /usr/bin/python3 tools/mapgen.py --preview /tmp/preview.png

Geographic data, all read through the `gmt` program:
  * GSHHG shorelines (land and lakes),  packages gmt-gshhg-*
  * WDBII rivers,                        packages gmt-gshhg-*
  * DCW country polygons,                package gmt-dcw
Our own data in tools/data: city coordinates, dot positions and markers
(the dots and markers are the quiz's own, which tests/tst_assets.cpp checks),
mountain range outlines, river corridors.

The map is drawn in a conic projection (Lambert conformal, parallels 44 and
49, centred on 46.5N 3E), fitted to the fixed dot positions by a least-squares
similarity and a smoothed thin-plate spline; Corsica is an inset with its own
similarity on Ajaccio and Bastia.  Every output is byte-for-byte reproducible.
"""

import argparse
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageDraw
from scipy import ndimage
from scipy.interpolate import RBFInterpolator
from scipy.sparse import coo_matrix
from scipy.sparse.csgraph import dijkstra
from scipy.spatial import cKDTree

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")
ROOT = os.path.dirname(HERE)
ASSETS = os.path.join(ROOT, "assets")

WIDTH, HEIGHT = 616, 562

# Palette of the map pictures: index -> RGB.  The order is fixed; the asset
# test knows the colours, not the indices.
BLACK, SEA, FRANCE, NEIGHBOUR, MOUNTAIN, RIVER, DARKGREY, RED, WHITE = range(9)
PALETTE = [
    (0, 0, 0),        # coasts and borders
    (127, 255, 255),  # sea and lakes
    (99, 199, 165),   # France
    (208, 215, 208),  # neighbouring countries
    (255, 167, 79),   # mountain ranges in France
    (0, 0, 255),      # rivers
    (127, 127, 127),  # borders between two neighbouring countries, inset frame
    (255, 0, 0),      # city markers, eastern land border
    (255, 255, 255),  # inner line of the Corsica inset frame
]

# Geographic raster on which land, countries and ranges are looked up.
GEO_W, GEO_E, GEO_S, GEO_N, GEO_STEP = -6.0, 11.0, 41.0, 52.0, 0.005
GEO_NX = int(round((GEO_E - GEO_W) / GEO_STEP))
GEO_NY = int(round((GEO_N - GEO_S) / GEO_STEP))

# Countries looked up in DCW; France must stay code 1.
COUNTRIES = ["FR", "BE", "LU", "DE", "CH", "IT", "MC", "ES", "AD", "GB", "JE",
             "GG", "NL", "AT", "LI"]
FR = 1
# France's eastern land neighbours: that border is drawn red.
EAST = {COUNTRIES.index(c) + 1 for c in ("BE", "LU", "DE", "CH", "IT", "MC")}
DE = COUNTRIES.index("DE") + 1
LAUTERBOURG_LAT = 48.975  # south of it the Rhine is the French-German border

# Corsica inset: the rectangle from (INSET_X, INSET_Y) to the picture's
# bottom-right corner, framed by a grey and a white line.
INSET_X, INSET_Y = 553, 452

# Stretch allowed to the smooth correction, and the spline's smoothing.
MAX_STRETCH = 1.6
SMOOTHING = 240.0


# ---------------------------------------------------------------- data files

def read_cities():
    cities = []
    with open(os.path.join(DATA, "cities.csv"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            num, name, lon, lat, left, top, marker = line.split(",")
            cities.append(dict(num=int(num), name=name, lon=float(lon),
                               lat=float(lat), left=int(left), top=int(top),
                               marker=marker == "1"))
    return cities


def dot_centre(city):
    """Picture coordinates of the centre of a city's dot circle (the picture
    is drawn one row above the window's client area)."""
    return city["left"] + 4, city["top"] + 9


def read_sections(path):
    """Read '> header' sections of 'x y' lines."""
    sections = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith(">"):
                sections.append((line[1:].split(), []))
            else:
                x, y = line.split()[:2]
                sections[-1][1].append((float(x), float(y)))
    return sections


# ---------------------------------------------------------------- gmt access

_GMT_DIR = tempfile.TemporaryDirectory(prefix="mapgen-")


def gmt(*args):
    """Run a gmt module in a scratch folder (gmt leaves a history file in its
    working folder and would read a gmt.conf found there)."""
    out = subprocess.run(["gmt"] + list(args), check=True, cwd=_GMT_DIR.name,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return out.stdout


def parse_segments(text):
    """Multi-segment GMT text -> list of (header, Nx2 array)."""
    segs, head, pts = [], None, []
    for line in text.decode().splitlines():
        if line.startswith(">"):
            if pts:
                segs.append((head, np.array(pts)))
            head, pts = line, []
        elif line.strip():
            x, y = line.split()[:2]
            pts.append((float(x), float(y)))
    if pts:
        segs.append((head, np.array(pts)))
    return segs


def land_grid(tmp):
    """Land (1) / water (0) on the geographic raster, GSHHG high resolution;
    lakes are water, islands in lakes land."""
    grd = os.path.join(tmp, "land.nc")
    gmt("grdlandmask", "-R%g/%g/%g/%g" % (GEO_W, GEO_E, GEO_S, GEO_N),
        "-I%g" % GEO_STEP, "-r", "-Dh", "-N0/1/0/1/0", "-G" + grd)
    raw = gmt("grd2xyz", grd, "-ZTLc")
    return np.frombuffer(raw, dtype=np.int8).reshape(GEO_NY, GEO_NX) > 0


def geo_to_grid(pts):
    return [((lon - GEO_W) / GEO_STEP - 0.5, (GEO_N - lat) / GEO_STEP - 0.5)
            for lon, lat in pts]


def fill_polygons(polys, values):
    img = Image.new("L", (GEO_NX, GEO_NY), 0)
    draw = ImageDraw.Draw(img)
    for poly, value in zip(polys, values):
        if len(poly) >= 3:
            draw.polygon(geo_to_grid(poly), fill=value)
    return np.array(img)


def country_grid(land):
    """Country code of every land cell (DCW polygons; cells of the shoreline
    that DCW leaves out take the code of the nearest country)."""
    polys, values = [], []
    for code in reversed(COUNTRIES):  # France drawn last, so it wins
        for _, seg in parse_segments(gmt("coast", "-E" + code, "-M")):
            polys.append([tuple(p) for p in seg])
            values.append(COUNTRIES.index(code) + 1)
    grid = fill_polygons(polys, values)
    _, (iy, ix) = ndimage.distance_transform_edt(grid == 0, return_indices=True)
    grid = grid[iy, ix]
    grid[~land] = 0
    return grid


def france_outlines():
    """DCW outline of mainland France and of Corsica (largest segments)."""
    segs = [s for _, s in parse_segments(gmt("coast", "-EFR", "-M"))]
    def inside(seg, w, e, s, n):
        c = seg.mean(axis=0)
        return w < c[0] < e and s < c[1] < n
    mainland = max((s for s in segs if inside(s, -6, 9, 42, 52)), key=len)
    corsica = max((s for s in segs if inside(s, 8.4, 9.7, 41.3, 43.1)), key=len)
    return mainland, corsica


# ---------------------------------------------------------------- projection

R_EARTH = 6371.0
_P1, _P2, _P0, _L0 = map(math.radians, (44.0, 49.0, 46.5, 3.0))
_N = (math.log(math.cos(_P1) / math.cos(_P2)) /
      math.log(math.tan(math.pi / 4 + _P2 / 2) / math.tan(math.pi / 4 + _P1 / 2)))
_F = math.cos(_P1) * math.tan(math.pi / 4 + _P1 / 2) ** _N / _N
_RHO0 = R_EARTH * _F / math.tan(math.pi / 4 + _P0 / 2) ** _N


def lambert(lon, lat):
    """Conic conformal projection on the sphere, km, x east, y north."""
    lon, lat = np.radians(lon), np.radians(lat)
    rho = R_EARTH * _F / np.tan(np.pi / 4 + lat / 2) ** _N
    t = _N * (lon - _L0)
    return rho * np.sin(t), _RHO0 - rho * np.cos(t)


def lambert_inverse(x, y):
    dy = _RHO0 - y
    rho = np.hypot(x, dy)
    t = np.arctan2(x, dy)
    lat = 2 * np.arctan((R_EARTH * _F / rho) ** (1 / _N)) - np.pi / 2
    return np.degrees(_L0 + t / _N), np.degrees(lat)


class Similarity:
    """w = a z + b in complex numbers: z = x - i y (km, y north), w = u + i v
    (picture pixels, v down)."""

    def __init__(self, lon, lat, u, v):
        x, y = lambert(np.asarray(lon), np.asarray(lat))
        z = x - 1j * y
        w = np.asarray(u) + 1j * np.asarray(v)
        A = np.stack([z, np.ones_like(z)], axis=1)
        (self.a, self.b), *_ = np.linalg.lstsq(A, w, rcond=None)

    def forward(self, lon, lat):
        x, y = lambert(lon, lat)
        w = self.a * (x - 1j * y) + self.b
        return w.real, w.imag

    def inverse(self, u, v):
        z = (np.asarray(u) + 1j * np.asarray(v) - self.b) / self.a
        return lambert_inverse(z.real, -z.imag)


class MainlandFit:
    """Similarity plus a smoothed thin-plate spline on the residuals."""

    def __init__(self, cities, smoothing):
        lon = np.array([c["lon"] for c in cities])
        lat = np.array([c["lat"] for c in cities])
        target = np.array([dot_centre(c) for c in cities], dtype=float)
        self.sim = Similarity(lon, lat, target[:, 0], target[:, 1])
        s = np.stack(self.sim.forward(lon, lat), axis=1)
        self.sim_residual = target - s
        self.spline = RBFInterpolator(s, target - s, kernel="thin_plate_spline",
                                      smoothing=smoothing)
        self.residual = target - self.forward(lon, lat)
        self._build_inverse()

    def _warp(self, s):
        out = np.empty_like(s)
        for i in range(0, len(s), 200000):
            out[i:i + 200000] = s[i:i + 200000] + self.spline(s[i:i + 200000])
        return out

    def forward(self, lon, lat):
        s = np.stack(self.sim.forward(np.asarray(lon, float),
                                      np.asarray(lat, float)), axis=-1)
        return self._warp(s.reshape(-1, 2)).reshape(s.shape)

    def _build_inverse(self):
        # Invert the warp on a 2-pixel grid by fixed-point iteration, then
        # interpolate bilinearly between grid nodes.
        self.inv_u0, self.inv_v0, self.inv_step = -20.0, -20.0, 2.0
        gu = np.arange(self.inv_u0, WIDTH + 20.0, self.inv_step)
        gv = np.arange(self.inv_v0, HEIGHT + 20.0, self.inv_step)
        t = np.stack(np.meshgrid(gu, gv), axis=-1).reshape(-1, 2)
        p = t.copy()
        for _ in range(40):
            p = t - self.spline(p)
        err = np.abs(self._warp(p) - t).max()
        assert err < 1e-3, "warp inversion did not converge (%g)" % err
        self.inv_grid = p.reshape(len(gv), len(gu), 2)

    def inverse(self, u, v):
        cu = (u - self.inv_u0) / self.inv_step
        cv = (v - self.inv_v0) / self.inv_step
        su = ndimage.map_coordinates(self.inv_grid[..., 0], [cv, cu], order=1)
        sv = ndimage.map_coordinates(self.inv_grid[..., 1], [cv, cu], order=1)
        return self.sim.inverse(su, sv)

    def stretch(self):
        """Singular values of the warp's Jacobian over the picture."""
        h = 1.0
        gu, gv = np.meshgrid(np.arange(0, WIDTH, 4.0), np.arange(0, HEIGHT, 4.0))
        s = np.stack([gu.ravel(), gv.ravel()], axis=1)
        du = (self._warp(s + [h, 0]) - self._warp(s - [h, 0])) / (2 * h)
        dv = (self._warp(s + [0, h]) - self._warp(s - [0, h])) / (2 * h)
        J = np.stack([du, dv], axis=2)
        sv = np.linalg.svd(J, compute_uv=False)
        return sv[:, 0].max(), sv[:, 1].min(), (sv[:, 0] / sv[:, 1]).max()


# ---------------------------------------------------------------- rivers

def _local_km(lon, lat):
    return lon * 111.32 * math.cos(math.radians(46.5)), lat * 110.57


def _distance_to_polyline(px, py, line):
    """Distance (km) from points to a polyline, both in lon/lat."""
    x, y = _local_km(px, py)
    lx, ly = _local_km(line[:, 0], line[:, 1])
    best = np.full(x.shape, np.inf)
    for i in range(len(line) - 1):
        ax, ay, bx, by = lx[i], ly[i], lx[i + 1], ly[i + 1]
        dx, dy = bx - ax, by - ay
        t = np.clip(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0, 1)
        best = np.minimum(best, np.hypot(x - ax - t * dx, y - ay - t * dy))
    return best


GAP_KM = 1.5  # piece ends are joined to river points this close


def river_lines():
    """Main rivers as lon/lat polylines, chosen among the WDBII pieces."""
    raw = parse_segments(gmt("coast", "-R%g/%g/%g/%g" % (GEO_W, GEO_E, GEO_S, GEO_N),
                             "-Dh", "-Ir", "-M"))
    pieces = [seg for _, seg in raw if len(seg) >= 2]
    # Graph: nodes are the distinct points, edges the pieces' steps, plus
    # links from piece ends to any river point within GAP_KM.
    pts = np.concatenate(pieces)
    keys = np.round(pts * 1e6).astype(np.int64)
    _, first, node_of = np.unique(keys, axis=0, return_index=True,
                                  return_inverse=True)
    nodes = pts[first]
    edges_a, edges_b, k = [], [], 0
    ends = []
    for seg in pieces:
        ids = node_of[k:k + len(seg)]
        edges_a.extend(ids[:-1])
        edges_b.extend(ids[1:])
        ends.extend([ids[0], ids[-1]])
        k += len(seg)
    nx, ny = _local_km(nodes[:, 0], nodes[:, 1])
    tree = cKDTree(np.stack([nx, ny], axis=1))
    n_steps = len(edges_a)
    for e in sorted(set(ends)):
        for j in sorted(tree.query_ball_point([nx[e], ny[e]], GAP_KM)):
            if j != e:
                edges_a.append(e)
                edges_b.append(j)
    edges_a, edges_b = np.array(edges_a), np.array(edges_b)
    length = np.hypot(nx[edges_a] - nx[edges_b], ny[edges_a] - ny[edges_b]) + 1e-6
    length[n_steps:] *= 3  # a jump over a gap costs more than a step

    lines = []
    for header, course in read_sections(os.path.join(DATA, "rivers.txt")):
        name, kind = " ".join(header[:-1]), header[-1]
        course = np.array(course)
        if kind == "line":
            lines.append((name, course))
            continue
        width = float(kind)
        mid = (nodes[edges_a] + nodes[edges_b]) / 2
        d = _distance_to_polyline(mid[:, 0], mid[:, 1], course)
        ok = d <= 2 * width
        w = length[ok] * (1 + (d[ok] / width) ** 2 * 4)
        n = len(nodes)
        g = coo_matrix((np.concatenate([w, w]),
                        (np.concatenate([edges_a[ok], edges_b[ok]]),
                         np.concatenate([edges_b[ok], edges_a[ok]]))),
                       shape=(n, n)).tocsr()
        sx, sy = _local_km(course[[0, -1], 0], course[[0, -1], 1])
        _, start = tree.query([sx[0], sy[0]])
        dist, pred = dijkstra(g, indices=start, return_predecessors=True)
        # The end is the reached point nearest to the course's last point.
        reached = np.flatnonzero(np.isfinite(dist))
        gap = np.hypot(nx[reached] - sx[1], ny[reached] - sy[1])
        end = reached[np.argmin(gap)]
        if gap.min() > 10.0:
            print("warning: river %s has no connected course in its corridor"
                  % name, file=sys.stderr)
            continue
        path = [end]
        while path[-1] != start:
            path.append(pred[path[-1]])
        lines.append((name, nodes[path[::-1]]))
    return lines


# ---------------------------------------------------------------- rendering

def pixel_grid(scale):
    """1x picture coordinates of the centres of the pixels of a picture drawn
    at `scale` (pixel (i, j) of the 1x picture has its centre at (i, j))."""
    i = (np.arange(WIDTH * scale) + 0.5) / scale - 0.5
    j = (np.arange(HEIGHT * scale) + 0.5) / scale - 0.5
    return np.meshgrid(i, j)


def to_scaled(u, v, scale):
    return (np.asarray(u) + 0.5) * scale - 0.5, (np.asarray(v) + 0.5) * scale - 0.5


def sample(grid, lon, lat, outside=0):
    ix = np.floor((lon - GEO_W) / GEO_STEP).astype(int)
    iy = np.floor((GEO_N - lat) / GEO_STEP).astype(int)
    ok = (ix >= 0) & (ix < GEO_NX) & (iy >= 0) & (iy < GEO_NY)
    out = np.full(lon.shape, outside, dtype=grid.dtype)
    out[ok] = grid[iy[ok], ix[ok]]
    return out


def neighbours4(a):
    """The four shifted copies of a 2-D array (edges repeat)."""
    p = np.pad(a, 1, mode="edge")
    return [p[:-2, 1:-1], p[2:, 1:-1], p[1:-1, :-2], p[1:-1, 2:]]


def render(scale, geo, fit, corsica, rivers, cities):
    land_g, country_g, range_g = geo
    u, v = pixel_grid(scale)
    inset = (u >= INSET_X - 0.5) & (v >= INSET_Y - 0.5)
    lon = np.empty(u.shape)
    lat = np.empty(u.shape)
    lon[~inset], lat[~inset] = fit.inverse(u[~inset], v[~inset])
    lon[inset], lat[inset] = corsica.inverse(u[inset], v[inset])

    country = sample(country_g, lon, lat)
    # Corsica appears only in its inset.
    in_corsica = (lon > 8.3) & (lon < 9.8) & (lat > 41.2) & (lat < 43.1) & (country == FR)
    country[~inset & in_corsica] = 0
    land = country > 0
    mountain = sample(range_g, lon, lat) > 0

    img = np.full(u.shape, SEA, dtype=np.uint8)
    img[land] = NEIGHBOUR
    img[country == FR] = FRANCE
    img[(country == FR) & mountain] = MOUNTAIN

    # Rivers, on land only, never in the inset.
    river_img = Image.new("1", (WIDTH * scale, HEIGHT * scale), 0)
    draw = ImageDraw.Draw(river_img)
    for _, line in rivers:
        p = fit.forward(line[:, 0], line[:, 1])
        x, y = to_scaled(p[:, 0], p[:, 1], scale)
        draw.line(list(zip(x.tolist(), y.tolist())), fill=1, width=scale)
    river = np.array(river_img) & land & ~inset
    img[river] = RIVER

    # Coasts: land cells next to water; at 2x also water cells next to land,
    # so that the line is two pixels wide.  Same for borders.
    nb_land = neighbours4(land)
    nb_country = neighbours4(country)
    nb_inset = neighbours4(inset)
    coast = np.zeros(u.shape, bool)
    east = np.zeros(u.shape, bool)
    border = np.zeros(u.shape, bool)
    foreign = np.zeros(u.shape, bool)
    for nl, nc, ni in zip(nb_land, nb_country, nb_inset):
        same = ni == inset
        if scale == 1:
            coast |= land & ~nl & same
        else:
            coast |= (land != nl) & same
        diff = land & nl & (nc != country) & same
        pair_fr = diff & ((country == FR) | (nc == FR))
        other = np.where(country == FR, nc, country)
        is_east = pair_fr & np.isin(other, list(EAST))
        rhine = pair_fr & (other == DE) & (lat < LAUTERBOURG_LAT)
        if scale == 1:
            side = country == FR
            e = is_east & ~rhine & side
            b = pair_fr & ~is_east & side
            f = diff & ~pair_fr & (country < nc)
        else:
            e, b, f = is_east & ~rhine, pair_fr & ~is_east, diff & ~pair_fr
        east |= e
        border |= b
        foreign |= f
    img[foreign] = DARKGREY
    img[border] = BLACK
    img[coast] = BLACK
    img[east] = RED

    # Inset frame: a grey line and a white one inside it.
    gx, gy = to_scaled(INSET_X, INSET_Y, scale)
    x0, y0 = int(round(gx - (scale - 1) / 2)), int(round(gy - (scale - 1) / 2))
    img[y0:y0 + scale, x0:] = DARKGREY
    img[y0:, x0:x0 + scale] = DARKGREY
    img[y0 + scale:y0 + 2 * scale, x0 + scale:] = WHITE
    img[y0 + scale:, x0 + scale:x0 + 2 * scale] = WHITE

    # Red markers, a disc of radius 3.5 (1x) centred on each dot.
    for c in cities:
        if not c["marker"]:
            continue
        cx, cy = to_scaled(*dot_centre(c), scale)
        r = 3.5 * scale
        y, x = np.ogrid[:HEIGHT * scale, :WIDTH * scale]
        img[(x - cx) ** 2 + (y - cy) ** 2 <= r * r] = RED
    return img


def save_palette_png(arr, path, palette):
    img = Image.fromarray(arr, "P")
    flat = [c for rgb in palette for c in rgb]
    img.putpalette(flat, rawmode="RGB")
    bits = 4 if len(palette) <= 16 else 8
    img.save(path, format="PNG", bits=bits, optimize=False, compress_level=9)


# ---------------------------------------------------------------- icons

def _outline_xy(outlines):
    """Plain conic projection of the outlines, y down, scaled into a unit
    box with the shape centred."""
    xs = [np.stack(lambert(o[:, 0], o[:, 1]), axis=1) * [1, -1] for o in outlines]
    allp = np.concatenate(xs)
    lo, hi = allp.min(axis=0), allp.max(axis=0)
    size = (hi - lo).max()
    off = (size - (hi - lo)) / 2
    return [(p - lo + off) / size for p in xs]


def _simplify(pts, tol):
    """Douglas-Peucker simplification (iterative, deterministic)."""
    keep = np.zeros(len(pts), bool)
    keep[0] = keep[-1] = True
    stack = [(0, len(pts) - 1)]
    while stack:
        a, b = stack.pop()
        if b <= a + 1:
            continue
        seg = pts[b] - pts[a]
        rel = pts[a + 1:b] - pts[a]
        n = np.hypot(*seg)
        d = (np.abs(seg[0] * rel[:, 1] - seg[1] * rel[:, 0]) / n if n > 0
             else np.hypot(rel[:, 0], rel[:, 1]))
        i = int(np.argmax(d))
        if d[i] > tol:
            keep[a + 1 + i] = True
            stack.append((a, a + 1 + i))
            stack.append((a + 1 + i, b))
    return pts[keep]


ICON_BLUE, ICON_WHITE, ICON_RED, ICON_EDGE = (0, 85, 164), (255, 255, 255), (239, 65, 53), (0, 32, 96)


def _band_limits(shapes):
    s = np.concatenate(shapes)
    t = s[:, 0] + s[:, 1]
    lo, hi = t.min(), t.max()
    return lo + (hi - lo) / 3, lo + 2 * (hi - lo) / 3


def make_icon(shapes, size):
    ss = 8
    n = size * ss
    margin = max(1.0, size / 32.0)
    scale = n - 2 * margin * ss
    polys = [[tuple(q) for q in (p * scale + margin * ss).tolist()] for p in shapes]
    mask = Image.new("L", (n, n), 0)
    ImageDraw.Draw(mask).polygon(polys[0], fill=255)
    for p in polys[1:]:
        ImageDraw.Draw(mask).polygon(p, fill=255)
    t1, t2 = _band_limits(shapes[:1])
    y, x = np.mgrid[:n, :n]
    t = ((x + 0.5 - margin * ss) + (y + 0.5 - margin * ss)) / scale
    rgb = np.empty((n, n, 3), np.uint8)
    rgb[:] = ICON_WHITE
    rgb[t < t1] = ICON_BLUE
    rgb[t >= t2] = ICON_RED
    img = Image.fromarray(rgb, "RGB").convert("RGBA")
    img.putalpha(mask)
    edge = ImageDraw.Draw(img)
    w = max(ss, int(round(ss * size / 48.0)))
    for p in polys:
        edge.line(p + [p[0]], fill=ICON_EDGE + (255,), width=w, joint="curve")
    img = img.convert("RGBa").resize((size, size), Image.BOX).convert("RGBA")
    return img


def make_icon_svg(shapes):
    t1, t2 = _band_limits(shapes[:1])
    size = 256.0
    margin = 8.0
    scale = size - 2 * margin
    paths = []
    for p in shapes:
        q = _simplify(p, 0.6 / scale) * scale + margin
        paths.append("M" + " L".join("%.1f,%.1f" % (a, b) for a, b in q) + " Z")
    d = " ".join(paths)

    def band(t_lo, t_hi):
        # region margin + scale*t_lo <= x + y - margin ... as a polygon
        a = t_lo * scale + 2 * margin
        b = t_hi * scale + 2 * margin
        return "%.1f,0 %.1f,0 0,%.1f 0,%.1f" % (a, b, b, a)

    hex_ = lambda c: "#%02x%02x%02x" % c
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
        'viewBox="0 0 256 256">\n'
        '  <title>Ormali</title>\n'
        '  <defs>\n'
        '    <clipPath id="france"><path d="%s"/></clipPath>\n'
        '  </defs>\n'
        '  <g clip-path="url(#france)">\n'
        '    <rect width="256" height="256" fill="%s"/>\n'
        '    <polygon points="%s" fill="%s"/>\n'
        '    <polygon points="%s" fill="%s"/>\n'
        '  </g>\n'
        '  <path d="%s" fill="none" stroke="%s" stroke-width="5.3" '
        'stroke-linejoin="round"/>\n'
        '</svg>\n'
    ) % (d, hex_(ICON_RED), band(-1, t1), hex_(ICON_BLUE), band(t1, t2),
         hex_(ICON_WHITE), d, hex_(ICON_EDGE))


LOGO_PALETTE = [
    (0, 0, 0), (0, 0, 128), (0, 0, 255), (64, 96, 255), (255, 255, 0),
    (192, 160, 0), (255, 255, 160), (255, 0, 0), (255, 255, 255),
]


def make_logo():
    """32 x 32 emblem: a yellow 'O' with a red city marker on blue."""
    NAVY, BLUE, LIGHT, YELLOW, DARKYELLOW, PALE, RED_, WHITE_ = 1, 2, 3, 4, 5, 6, 7, 8
    img = Image.new("P", (32, 32), NAVY)
    d = ImageDraw.Draw(img)
    d.rectangle([1, 1, 30, 30], fill=BLUE)
    d.line([(2, 2), (29, 2)], fill=LIGHT)
    d.line([(2, 2), (2, 29)], fill=LIGHT)
    # the O: shadow, ring, highlight
    d.ellipse([7, 6, 26, 27], outline=DARKYELLOW, width=4)
    d.ellipse([6, 5, 25, 26], outline=YELLOW, width=4)
    d.arc([6, 5, 25, 26], 190, 250, fill=PALE, width=2)
    # the marker in the middle of the O
    d.ellipse([13, 12, 18, 17], fill=RED_)
    d.point((14, 13), fill=WHITE_)
    arr = np.array(img)
    return arr


# ---------------------------------------------------------------- main

def preview(img, cities, path):
    """The 1x map with the program's blue dots over it, for checking by eye."""
    rgb = np.array(PALETTE, np.uint8)[img]
    pic = Image.fromarray(rgb, "RGB")
    d = ImageDraw.Draw(pic)
    for c in cities:
        x, y = c["left"], c["top"] + 1  # window -> picture rows
        d.ellipse([x, y + 4, x + 8, y + 12], fill=(0, 0, 255), outline=(0, 0, 0))
    pic.save(path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", default=ASSETS, help="assets folder")
    ap.add_argument("--preview", help="also write a preview PNG with the dots")
    args = ap.parse_args()

    cities = read_cities()
    mainland = [c for c in cities if c["name"] not in ("Ajaccio", "Bastia")]
    island = [c for c in cities if c["name"] in ("Ajaccio", "Bastia")]

    fit = MainlandFit(mainland, SMOOTHING)
    corsica = Similarity([c["lon"] for c in island], [c["lat"] for c in island],
                         [dot_centre(c)[0] for c in island],
                         [dot_centre(c)[1] for c in island])
    smax, smin, ratio = fit.stretch()
    sim_err = np.hypot(*fit.sim_residual.T)
    err = np.hypot(*fit.residual.T)
    worst = int(np.argmax(err))
    cu, cv = corsica.forward(np.array([c["lon"] for c in island]),
                             np.array([c["lat"] for c in island]))
    cerr = np.hypot(cu - [dot_centre(c)[0] for c in island],
                    cv - [dot_centre(c)[1] for c in island])
    print("similarity alone: rms %.2f px, worst %.2f px (%s)" % (
        math.sqrt((sim_err ** 2).mean()), sim_err.max(),
        mainland[int(np.argmax(sim_err))]["name"]))
    print("with spline:      rms %.2f px, worst %.2f px (%s)" % (
        math.sqrt((err ** 2).mean()), err.max(), mainland[worst]["name"]))
    print("stretch of the correction: max %.3f, min %.3f, anisotropy %.3f" % (
        smax, smin, ratio))
    print("scale %.4f px/km; Corsica inset %.4f px/km, rotation %.2f deg, error %.2g px" % (
        abs(fit.sim.a), abs(corsica.a), math.degrees(np.angle(corsica.a)), cerr.max()))
    for c, e in sorted(zip(mainland, err), key=lambda t: -t[1])[:5]:
        print("   %-16s %.2f px" % (c["name"], e))
    if smax > MAX_STRETCH or smin < 1 / MAX_STRETCH or err.max() > 3.5:
        sys.exit("fit out of bounds")

    land = land_grid(_GMT_DIR.name)
    country = country_grid(land)
    ranges = read_sections(os.path.join(DATA, "ranges.txt"))
    range_g = fill_polygons([pts for _, pts in ranges], [1] * len(ranges))
    rivers = river_lines()
    geo = (land, country, range_g)

    os.makedirs(os.path.join(args.out, "icons"), exist_ok=True)
    img1 = render(1, geo, fit, corsica, rivers, cities)
    save_palette_png(img1, os.path.join(args.out, "map.png"), PALETTE)
    img2 = render(2, geo, fit, corsica, rivers, cities)
    save_palette_png(img2, os.path.join(args.out, "map@2x.png"), PALETTE)
    if args.preview:
        preview(img1, cities, args.preview)

    shapes = _outline_xy(france_outlines())
    for size in (16, 32, 48, 64, 128, 256):
        make_icon(shapes, size).save(
            os.path.join(args.out, "icons", "ormali-%d.png" % size),
            format="PNG", optimize=False, compress_level=9)
    with open(os.path.join(args.out, "icons", "ormali.svg"), "w",
              encoding="utf-8", newline="\n") as f:
        f.write(make_icon_svg(shapes))
    save_palette_png(make_logo(), os.path.join(args.out, "logo.png"), LOGO_PALETTE)
    print("written to", args.out)


if __name__ == "__main__":
    main()
