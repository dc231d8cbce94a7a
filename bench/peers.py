"""Times Trellion beside pgRouting, PostGIS and scipy on the same streets, the same points and the same work.

commands.py --peers calls `compare` for each network. Every peer works from a warm start: the database has its tables and
indexes loaded and has answered the same query once, and scipy holds its graph in memory. Trellion's figures are whole
commands, started afresh each time, as a user runs them.
"""
import contextlib
import json
import os
import pathlib
import shutil
import sqlite3
import statistics
import subprocess
import tempfile
import time

import numpy
from scipy.sparse import coo_matrix, csr_matrix
from scipy.sparse.csgraph import dijkstra, minimum_spanning_tree
from scipy.spatial import Delaunay

POSTGRES = pathlib.Path("/usr/lib/postgresql/15/bin")
TOWN = pathlib.Path(__file__).resolve().parents[1] / "examples/town/streets.geojson"
AGREEMENT = 1e-9  # relative


class Streets:
    """A street graph: junctions with coordinates, and streets between them with travel times and lengths."""

    def __init__(self, name, xy, tails, heads, minutes, meters, oneway, srid, file=None):
        self.name, self.xy, self.tails, self.heads = name, xy, tails, heads
        self.minutes, self.meters, self.oneway, self.srid, self.file = minutes, meters, oneway, srid, file

    def graph(self):
        """Directed, as a one-way street allows."""
        forward, backward = self.oneway != "TF", self.oneway != "FT"
        rows = numpy.r_[self.tails[forward], self.heads[backward]]
        columns = numpy.r_[self.heads[forward], self.tails[backward]]
        costs = numpy.r_[self.minutes[forward], self.minutes[backward]]
        return _graph(rows, columns, costs, len(self.xy))


def _graph(rows, columns, costs, size):
    # The cheapest of parallel streets is the one that counts, and coo_matrix would add them.
    order = numpy.lexsort((costs, columns, rows))
    rows, columns, costs = rows[order], columns[order], costs[order]
    first = numpy.r_[True, (rows[1:] != rows[:-1]) | (columns[1:] != columns[:-1])]
    return csr_matrix((costs[first], (rows[first], columns[first])), shape=(size, size))


def town():
    features = json.loads(TOWN.read_text())["features"]
    ends = numpy.array([[f["geometry"]["coordinates"][0], f["geometry"]["coordinates"][-1]] for f in features])
    xy, junctions = numpy.unique(ends.reshape(-1, 2).round(9), axis=0, return_inverse=True)
    junctions = junctions.reshape(-1, 2)
    field = lambda name: numpy.array([f["properties"][name] for f in features])
    return Streets("the example town", xy, junctions[:, 0], junctions[:, 1], field("Minutes").astype(float),
                   field("Meters").astype(float), field("Oneway"), 4326, TOWN)


def irregular(name, streets, seed=7, spacing=80.0):
    """Junctions jittered about a square lattice, joined by the edges of their triangulation: the shortest that keep
    every junction reached, then others at random up to `streets`. Each street has a speed of its own."""
    chance = numpy.random.default_rng(seed)
    side = round((streets / 1.9) ** 0.5)
    lattice = numpy.indices((side, side)).reshape(2, -1).T
    xy = (lattice + chance.uniform(-0.4, 0.4, lattice.shape)) * spacing + [400_000, 5_400_000]
    triangles = Delaunay(xy).simplices
    pairs = numpy.sort(numpy.r_[triangles[:, [0, 1]], triangles[:, [1, 2]], triangles[:, [0, 2]]], axis=1)
    pairs = numpy.unique(pairs, axis=0)
    meters = numpy.hypot(*(xy[pairs[:, 0]] - xy[pairs[:, 1]]).T)
    tree = minimum_spanning_tree(coo_matrix((meters, (pairs[:, 0], pairs[:, 1])), shape=(len(xy),) * 2)).tocoo()
    in_tree = set(zip(tree.row.tolist(), tree.col.tolist()))
    rest = numpy.flatnonzero([(a, b) not in in_tree and (b, a) not in in_tree for a, b in pairs.tolist()])
    keep = numpy.r_[[i for i, (a, b) in enumerate(pairs.tolist()) if (a, b) in in_tree or (b, a) in in_tree],
                    chance.choice(rest, max(0, streets - len(in_tree)), replace=False)]
    pairs, meters = pairs[numpy.sort(keep)], meters[numpy.sort(keep)]
    minutes = meters / (chance.uniform(20, 60, len(pairs)) * 1000 / 60)
    return Streets(name, xy, pairs[:, 0], pairs[:, 1], minutes, meters, numpy.full(len(pairs), "B"), 32632)


class Database:
    """A server of its own, on a socket in a temporary folder, with nothing listening on the network."""

    def __init__(self, folder):
        self.folder = pathlib.Path(folder)
        self.as_owner = ["runuser", "-u", "postgres", "--"] if os.geteuid() == 0 else []
        if self.as_owner:
            shutil.chown(self.folder, "postgres")
        data = self.folder / "data"
        self.data, self.started = data, False
        self._run(POSTGRES / "initdb", "--auth=trust", "--username=bench", "--no-sync", "-D", data)

    def start(self):
        self.started = True
        self._run(POSTGRES / "pg_ctl", "-D", self.data, "-l", self.folder / "server.log", "-w", "start", "-o",
                  f"-c listen_addresses='' -k {self.folder} -c fsync=off -c shared_buffers=1GB -c work_mem=256MB")
        self.sql("CREATE EXTENSION postgis; CREATE EXTENSION pgrouting;")

    def stop(self):
        """Also after a start that was interrupted, whose server may write its pid file a moment later."""
        pid_file = self.data / "postmaster.pid"
        for _ in range(50 if self.started else 0):
            if pid_file.exists():
                break
            time.sleep(0.1)
        if pid_file.exists():
            self._run(POSTGRES / "pg_ctl", "-D", self.data, "-m", "immediate", "stop", check=False)

    def _run(self, *command, check=True):
        subprocess.run([*self.as_owner, *map(str, command)], check=check, capture_output=True, cwd=self.folder)

    def command(self, sql):
        return ["psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", str(self.folder), "-U", "bench",
                "-d", "postgres", "-c", sql]

    def sql(self, sql, lines=None):
        """Standard output; `lines` go to a COPY FROM STDIN in the statement."""
        text = "".join(line + "\n" for line in lines) if lines is not None else None
        done = subprocess.run(self.command(sql), input=text, capture_output=True, text=True)
        if done.returncode:
            raise SystemExit(f"psql failed: {done.stderr}")
        return done.stdout.strip()

    def load(self, streets):
        wkt = lambda a, b: f"SRID={streets.srid};LINESTRING({a[0]} {a[1]},{b[0]} {b[1]})"
        cost = numpy.where(streets.oneway == "TF", -1, streets.minutes)
        reverse = numpy.where(streets.oneway == "FT", -1, streets.minutes)
        self.sql("DROP TABLE IF EXISTS edges, vertices, points; CREATE TABLE edges (id bigint PRIMARY KEY, source bigint,"
                 " target bigint, cost float8, reverse_cost float8, geom geometry(LineString));"
                 " CREATE TABLE vertices (id bigint PRIMARY KEY, geom geometry(Point));")
        self.sql("COPY edges FROM STDIN (FORMAT csv, DELIMITER '|')",
                 ["|".join(map(str, row)) for row in zip(range(1, len(cost) + 1), streets.tails.tolist(),
                                                         streets.heads.tolist(), cost.tolist(), reverse.tolist(),
                                                         [wkt(streets.xy[a], streets.xy[b]) for a, b in
                                                          zip(streets.tails, streets.heads)])])
        self.sql("COPY vertices FROM STDIN (FORMAT csv, DELIMITER '|')",
                 [f"{i}|SRID={streets.srid};POINT({x} {y})" for i, (x, y) in enumerate(streets.xy.tolist())])
        self.sql("CREATE INDEX ON edges USING gist (geom); CREATE INDEX ON vertices USING gist (geom);"
                 " ANALYZE edges; ANALYZE vertices;")

    def load_points(self, streets, xy):
        self.sql("DROP TABLE IF EXISTS points; CREATE TABLE points (id bigint, geom geometry(Point));")
        self.sql("COPY points FROM STDIN (FORMAT csv, DELIMITER '|')",
                 [f"{i}|SRID={streets.srid};POINT({x} {y})" for i, (x, y) in enumerate(xy.tolist())])
        self.sql("ANALYZE points;")


@contextlib.contextmanager
def database():
    with tempfile.TemporaryDirectory(prefix="bench-db-") as folder:
        server = Database(folder)
        try:
            server.start()
            yield server
        finally:
            server.stop()


def median_seconds(run, times):
    """After one run that is not counted."""
    run()
    return statistics.median(run() for _ in range(times))


def process_seconds(command, times):
    def run():
        start = time.perf_counter()
        subprocess.run(command, check=True, capture_output=True)
        return time.perf_counter() - start
    return median_seconds(run, times)


def nearest(srid, xy):
    x, y = xy
    return f"(SELECT id FROM vertices ORDER BY geom <-> 'SRID={srid};POINT({x} {y})'::geometry LIMIT 1)"


EDGES_SQL = "'SELECT id, source, target, cost, reverse_cost FROM edges'"


class Comparison:
    """The figures of one network: rows of work, Trellion's seconds, the peer and its seconds, and whether they agree."""

    def __init__(self, bench, streets, server, times):
        self.bench, self.streets, self.server, self.times = bench, streets, server, times
        self.rows, self.chance, self.graph = [], numpy.random.default_rng(11), None
        self.gdb = bench.folder / "grid.gdb" / "data.gpkg"

    def add(self, work, ours, peer, theirs, agreement):
        self.rows.append((self.streets.name, work, ours, peer, theirs, agreement))

    def ours(self, *commands):
        """The median of whole runs of the commands in turn, each a function that runs one and gives its seconds."""
        def run():
            return sum(command() for command in commands)
        return median_seconds(run, self.times)

    def read(self, sql):
        with contextlib.closing(sqlite3.connect(self.gdb)) as connection:
            return connection.execute(sql).fetchall()

    def at_junctions(self, name, junctions):
        return self.bench.coordinates(name, self.streets.xy[junctions], f"EPSG:{self.streets.srid}")

    def build(self):
        bench, streets = self.bench, self.streets
        if streets.file is None:
            xy = [f"{x} {y}" for x, y in streets.xy.tolist()]
            streets.file = bench.folder / bench.write(
                "streets", ["Name", "Oneway", "Meters", "Minutes"],
                [[f"LINESTRING({xy[a]},{xy[b]})", "Street", way, meters, minutes] for a, b, way, meters, minutes in
                 zip(streets.tails.tolist(), streets.heads.tolist(), streets.oneway.tolist(), streets.meters.tolist(),
                     streets.minutes.tolist())], f"EPSG:{streets.srid}")

        def build_once():
            shutil.rmtree(bench.folder / "grid.gdb", ignore_errors=True)
            return bench.build_from(streets.file)
        ours = self.ours(build_once)

        def scipy_build():
            start = time.perf_counter()
            self.graph = read_graph(streets.file)
            return time.perf_counter() - start
        theirs = median_seconds(scipy_build, self.times)
        self.add("Build: copy, create, build", ours, "scipy: read in bulk, make the graph", theirs,
                 "same junctions" if self.graph.shape[0] == len(streets.xy) else "JUNCTIONS DIFFER")
        self.graph = streets.graph()

    def route(self):
        ends = self.chance.choice(len(self.streets.xy), 2, replace=False)
        stops = self.at_junctions("route-stops", ends)
        layers = iter(range(1_000))

        def three_commands():
            layer = f"Route{next(layers)}"
            self.last = layer
            return (self.bench.tool("MakeRouteAnalysisLayer", network_data_source=self.bench.network, layer_name=layer) +
                    self.bench.tool("AddLocations", in_network_analysis_layer=layer, sub_layer="Stops", in_table=stops) +
                    self.bench.tool("Solve", in_network_analysis_layer=layer))
        ours = self.ours(three_commands)
        [(cost,)] = self.read(f'SELECT Total_Minutes FROM "{self.last}_Routes"')
        srid = self.streets.srid
        sql = (f"SELECT max(agg_cost) FROM pgr_dijkstra({EDGES_SQL}, {nearest(srid, self.streets.xy[ends[0]])}, "
               f"{nearest(srid, self.streets.xy[ends[1]])}, true)")
        theirs = process_seconds(self.server.command(sql), self.times)
        self.add("Route: make layer, add stops, solve", ours, "pgr_dijkstra with nearest-vertex look-ups", theirs,
                 agree(cost, float(self.server.sql(sql))))

    def matrix(self, size):
        size = min(size, len(self.streets.xy) // 2)
        origins, destinations = self.chance.choice(len(self.streets.xy), (2, size), replace=False)
        self.bench.load("ODCostMatrix", "Matrix", {"Origins": self.at_junctions("origins", origins),
                                                   "Destinations": self.at_junctions("destinations", destinations)})
        ours = self.ours(lambda: self.bench.tool("Solve", in_network_analysis_layer="Matrix"))
        found = self.read('SELECT OriginID, DestinationID, Total_Minutes FROM "Matrix_ODLines"')

        def searches():
            start = time.perf_counter()
            self.costs = dijkstra(self.graph, indices=origins)[:, destinations]
            return time.perf_counter() - start
        theirs = median_seconds(searches, self.times)
        ids = numpy.array(found)
        ours_costs = numpy.full((size, size), numpy.inf)
        ours_costs[ids[:, 0].astype(int) - 1, ids[:, 1].astype(int) - 1] = ids[:, 2]
        self.add(f"{size:,} by {size:,} matrix: Solve", ours, f"scipy: {size:,} searches in memory", theirs,
                 agree(ours_costs, self.costs))

    def service_area(self, cutoff):
        facilities = self.chance.choice(len(self.streets.xy), min(100, len(self.streets.xy) // 4), replace=False)
        self.bench.load("ServiceArea", "Reach", {"Facilities": self.at_junctions("facilities", facilities)},
                        output_type="LINES", cutoffs=cutoff)
        ours = self.ours(lambda: self.bench.tool("Solve", in_network_analysis_layer="Reach"))
        starts = ", ".join(nearest(self.streets.srid, self.streets.xy[f]) for f in facilities)
        sql = (f"SELECT count(*), sum(ST_Length(e.geom)) FROM pgr_drivingDistance({EDGES_SQL}, ARRAY[{starts}], {cutoff},"
               " true) d JOIN edges e ON e.id = d.edge")
        theirs = process_seconds(self.server.command(sql), self.times)
        # Trellion gives every street within the cutoff, and pgRouting the tree of cheapest paths to each junction: a
        # line that begins at a junction must begin at that junction's cost.
        costs = dijkstra(self.graph, indices=facilities, limit=cutoff)
        lines = numpy.array(self.read('SELECT FacilityID, SourceOID, FromPosition, Start_Minutes FROM "Reach_SALines" '
                                      "WHERE FromPosition IN (0, 1)"))
        street = lines[:, 1].astype(int) - 1
        junction = numpy.where(lines[:, 2] == 0, self.streets.tails[street], self.streets.heads[street])
        self.add(f"Service area of {len(facilities)} facilities as lines, {cutoff} minutes", ours,
                 "pgr_drivingDistance with nearest-vertex look-ups, joined to the edges", theirs,
                 agree(lines[:, 3], costs[lines[:, 0].astype(int) - 1, junction]))

    def tour(self, count):
        stops = self.chance.choice(len(self.streets.xy), min(count, len(self.streets.xy) // 2), replace=False)
        self.bench.load("Route", "Tour", {"Stops": self.at_junctions("tour", numpy.r_[stops, stops[:1]])},
                        sequence="PRESERVE_BOTH")
        ours = self.ours(lambda: self.bench.tool("Solve", in_network_analysis_layer="Tour"))
        [(length,)] = self.read('SELECT Total_Minutes FROM "Tour_Routes"')
        ids = ",".join(f"{nearest(self.streets.srid, self.streets.xy[s])}" for s in stops)
        matrix = f"SELECT * FROM pgr_dijkstraCostMatrix({EDGES_SQL}, ARRAY[{ids}], false)"
        sql = f"SELECT max(agg_cost) FROM pgr_TSP($${matrix}$$, {nearest(self.streets.srid, self.streets.xy[stops[0]])})"
        theirs = process_seconds(self.server.command(sql), self.times)
        their_length = float(self.server.sql(sql))
        two_way = (self.streets.oneway == "B").all()
        self.add(f"Tour of {len(stops)} stops: Solve", ours, "pgr_TSP on pgr_dijkstraCostMatrix", theirs,
                 shorter(length, their_length) + ("" if two_way else " (pgr_TSP ignores one-way streets)"))

    def locate(self, count):
        low, high = self.streets.xy.min(axis=0), self.streets.xy.max(axis=0)
        xy = self.chance.uniform(low, high, (count, 2))
        points = self.bench.coordinates("crowd", xy, f"EPSG:{self.streets.srid}")
        self.bench.tool("MakeODCostMatrixAnalysisLayer", network_data_source=self.bench.network, layer_name="Crowd")
        ours = self.ours(lambda: self.bench.tool("AddLocations", in_network_analysis_layer="Crowd", sub_layer="Origins",
                                                 in_table=points, append="CLEAR"))
        found = numpy.array(self.read('SELECT DistanceToNetworkInMeters FROM "Crowd_Origins" ORDER BY ObjectID'))
        self.server.load_points(self.streets, xy)
        sql = ("SELECT sum(d) FROM (SELECT (SELECT ST_Distance(e.geom, p.geom) FROM edges e ORDER BY e.geom <-> p.geom "
               "LIMIT 1) d FROM points p) nearest")
        theirs = process_seconds(self.server.command(sql), self.times)
        agreement = agree(found.sum(), float(self.server.sql(sql))) if self.streets.srid != 4326 else (
            "not compared: PostGIS measures in degrees there")
        self.add(f"Locate {count:,} points", ours, "PostGIS: nearest edge of each", theirs, agreement)

    def start_up(self, pairs=30):
        """Commands that read and write only the geodatabase, each run beside `ogrinfo --version` in turn, so that the
        two share whatever the machine is doing. The layers made last, so that the others see the workspace as it was."""
        layers = iter(range(1_000))
        commands = {
            "`list`": lambda: self.bench.seconds(self.bench.program, "list"),
            "`describe` of a route layer": lambda: self.bench.seconds(self.bench.program, "describe", self.last),
            "Solve of a route of two stops": lambda: self.bench.tool("Solve", in_network_analysis_layer=self.last),
            "Make a vehicle routing layer": lambda: self.bench.tool(
                "MakeVehicleRoutingProblemLayer", in_network_dataset=self.bench.network,
                out_network_analysis_layer=f"Fleet{next(layers)}"),
        }
        for work, command in commands.items():
            command()
            ours, theirs = [], []
            for _ in range(pairs):
                ours.append(command())
                theirs.append(self.bench.seconds("ogrinfo", "--version"))
            self.add(f"Start-up: {work}", statistics.median(ours), "`ogrinfo --version`", statistics.median(theirs),
                     f"{pairs} pairs, in turn")


def shorter(ours, theirs):
    change = round(100 * (ours / theirs - 1))
    return ("as long as the peer's" if change == 0 else
            f"{abs(change)}% {'shorter' if change < 0 else 'longer'} than the peer's")


def agree(ours, theirs):
    ours, theirs = numpy.asarray(ours, float), numpy.asarray(theirs, float)
    both = numpy.isfinite(theirs)
    if not numpy.array_equal(both, numpy.isfinite(ours)):
        return "REACH DIFFERS"
    error = numpy.max(numpy.abs(ours[both] - theirs[both]) / numpy.maximum(numpy.abs(theirs[both]), 1e-12), initial=0)
    return f"agree to {error:.0e}" if error <= AGREEMENT else f"DIFFER by {error:.1e}"


def read_graph(file):
    """What a scipy user does with a file of streets: read every line's ends and cost at once, and make the graph."""
    if pathlib.Path(file).suffix == ".geojson":
        features = json.loads(pathlib.Path(file).read_text())["features"]
        ends = numpy.array([[f["geometry"]["coordinates"][0], f["geometry"]["coordinates"][-1]] for f in features])
        minutes = numpy.array([f["properties"]["Minutes"] for f in features], float)
    else:
        with contextlib.closing(sqlite3.connect(file)) as connection:
            shapes, minutes = zip(*connection.execute("SELECT geom, Minutes FROM streets"))
        # A two-point line in a GeoPackage: 8 bytes of header, 32 of extent, 9 of line header, then the points.
        blobs = numpy.frombuffer(b"".join(shapes), numpy.uint8).reshape(len(shapes), -1)
        ends = blobs[:, 49:81].copy().view(numpy.float64).reshape(-1, 2, 2)
        minutes = numpy.array(minutes)
    xy, junctions = numpy.unique(ends.reshape(-1, 2).round(9), axis=0, return_inverse=True)
    junctions = junctions.reshape(-1, 2)
    return _graph(numpy.r_[junctions[:, 0], junctions[:, 1]], numpy.r_[junctions[:, 1], junctions[:, 0]],
                  numpy.r_[minutes, minutes], len(xy))


NETWORKS = {"town": lambda: town(), "city": lambda: irregular("a city of 6,000 streets", 6_000),
            "million": lambda: irregular("a million streets", 1_000_000)}


def compare(bench, network, server):
    streets = NETWORKS[network]()
    big = len(streets.tails) > 100_000
    comparison = Comparison(bench, streets, server, times=2 if big else 5)
    comparison.build()
    server.load(streets)
    comparison.route()
    comparison.matrix(200 if big else 1000)
    comparison.service_area(5 if streets.srid != 4326 else 2)
    comparison.tour(100)
    comparison.locate(100_000 if big else 10_000 if len(streets.tails) > 1000 else 1_000)
    if network == "town":
        comparison.start_up()
    return comparison.rows


def print_table(rows, load_before):
    print(f"\nOn {len(os.sched_getaffinity(0))} cores, {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, at a load "
          f"of {load_before:.1f} as the run began and {os.getloadavg()[0]:.1f} as it ended. Each time is a median of five "
          "runs after one that is not counted (of two on a million streets), and each start-up a median of 30 taken in "
          "turn with the peer's. A ratio below 1 is faster than the peer.\n")
    print("| Network | Work | Trellion | Peer | Peer's time | Ratio | Results |")
    print("|---|---|---|---|---|---|---|")
    for network, work, ours, peer, theirs, agreement in rows:
        print(f"| {network} | {work} | {ours:.3f} s | {peer} | {theirs:.3f} s | {ours / theirs:.2f} | {agreement} |")
