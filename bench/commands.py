#!/usr/bin/python3
"""Times whole `trellion` commands on street grids of growing size, beside ogr2ogr and scipy on the same data, and with
--peers beside pgRouting, PostGIS and scipy on the example town, a city and a million streets (peers.py).

Prints Markdown tables. bench/run installs what this needs and calls it.
"""
import argparse
import csv
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import numpy
from scipy.sparse import coo_matrix
from scipy.sparse.csgraph import dijkstra

import peers

TEMPLATE = pathlib.Path(__file__).resolve().parents[1] / "examples/town/network.xml"
BLOCK = 100  # meters
CORNER = numpy.array([400_000, 5_400_000])


class Bench:
    """One folder with a workspace, and the figures measured in it."""

    def __init__(self, program, folder):
        self.program, self.folder = program, pathlib.Path(folder)
        self.network = "grid.gdb/Transport/Roads"
        self.peak_megabytes = 0

    def seconds(self, *command):
        log = self.folder / "messages.txt"
        start = time.perf_counter()
        with open(log, "w") as messages:
            process = subprocess.Popen(command, cwd=self.folder, stdout=subprocess.DEVNULL, stderr=messages,
                                       env=dict(os.environ, TRELLION_HOME=str(self.folder), TRELLION_WORKSPACE="grid.gdb"))
        _, status, usage = os.wait4(process.pid, 0)
        if status:
            raise SystemExit(f"{' '.join(command)} failed:\n{log.read_text()}")
        if command[0] == self.program:
            self.peak_megabytes = max(self.peak_megabytes, usage.ru_maxrss // 1024)
        return time.perf_counter() - start

    def tool(self, name, *options, **parameters):
        return self.seconds(self.program, "run", name, *options, *(f"{key}={value}" for key, value in parameters.items()))

    def write(self, name, header, rows, reference="EPSG:32632"):
        """Rows that begin with a shape's well-known text become a GeoPackage."""
        with open(self.folder / f"{name}.csv", "w", newline="") as file:
            csv.writer(file).writerows([["WKT", *header], *rows])
        self.seconds("ogr2ogr", f"{name}.gpkg", f"{name}.csv", "-a_srs", reference, "-nlt", rows[0][0].split("(")[0],
                     "-oo", "AUTODETECT_TYPE=YES", "-oo", "KEEP_GEOM_COLUMNS=NO")
        return f"{name}.gpkg"

    def points(self, name, places, **fields):
        return self.coordinates(name, CORNER + BLOCK * numpy.array(places), **fields)

    def coordinates(self, name, xy, reference="EPSG:32632", **fields):
        return self.write(name, ["Name", *fields], [[f"POINT({x} {y})", f"P{i}", *fields.values()]
                                                    for i, (x, y) in enumerate(xy)], reference)

    def plain_copy(self, file):
        return self.seconds("ogr2ogr", f"copy-of-{file}", file)

    def build(self, places, tails, heads, minutes):
        xy = [f"{x} {y}" for x, y in (CORNER + BLOCK * places).tolist()]
        streets = self.write("streets", ["Name", "Oneway", "Meters", "Minutes"],
                             [[f"LINESTRING({xy[a]},{xy[b]})", "Street", "B", float(BLOCK), cost]
                              for a, b, cost in zip(tails.tolist(), heads.tolist(), minutes.tolist())])
        self.seconds(self.program, "copy", streets, "grid.gdb/Transport/Streets")
        self.tool("CreateNetworkDatasetFromTemplate", network_dataset_template=TEMPLATE, output_feature_dataset="grid.gdb/Transport")
        return self.tool("BuildNetwork", in_network_dataset=self.network), self.plain_copy(streets)

    def build_from(self, streets):
        """The seconds of all three commands that make a network of a file of streets."""
        return (self.seconds(self.program, "copy", streets, "grid.gdb/Transport/Streets") +
                self.tool("CreateNetworkDatasetFromTemplate", network_dataset_template=TEMPLATE,
                          output_feature_dataset="grid.gdb/Transport") +
                self.tool("BuildNetwork", in_network_dataset=self.network))

    def load(self, kind, layer, inputs, **settings):
        """Returns the time of the last load."""
        self.tool(f"Make{kind}AnalysisLayer", network_data_source=self.network, layer_name=layer, **settings)
        return [self.tool("AddLocations", in_network_analysis_layer=layer, sub_layer=name, in_table=file)
                for name, file in inputs.items()][-1]

    def solve(self, kind, inputs, **settings):
        self.load(kind, kind, inputs, **settings)
        return self.tool("Solve", in_network_analysis_layer=kind)

    def dissolve(self):
        return self.tool("DissolveNetwork", "--workspace", "dissolved.gdb", in_network_dataset=self.network,
                         out_workspace_location="dissolved.gdb")


def grid(bench, edges):
    """Each figure is (seconds, the yardstick's seconds or None)."""
    side, chance = round((edges / 2) ** 0.5) + 1, numpy.random.default_rng(7)
    places = numpy.indices((side, side)).reshape(2, -1).T
    east, north = numpy.flatnonzero(places[:, 0] < side - 1), numpy.flatnonzero(places[:, 1] < side - 1)
    tails, heads = numpy.r_[east, north], numpy.r_[east + side, north + 1]
    minutes = chance.uniform(0.07, 0.3, len(tails))
    figures = {}
    figures["BuildNetwork, to a copy of the streets"] = _, copying = bench.build(places, tails, heads, minutes)

    crowd = bench.points("crowd", chance.uniform(0, side - 1, (edges // 10, 2)))
    figures["AddLocations, a point for every ten edges, to a copy of them"] = (
        bench.load("ODCostMatrix", "Crowd", {"Origins": crowd}), bench.plain_copy(crowd))

    sources, targets = chance.choice(side * side, (2, 200), replace=False)
    graph = coo_matrix((numpy.r_[minutes, minutes], (numpy.r_[tails, heads], numpy.r_[heads, tails]))).tocsr()
    start = time.perf_counter()
    for source in sources[:20]:
        dijkstra(graph, indices=source)
    one_search = (time.perf_counter() - start) / 20

    figures["Route from corner to corner, to one search"] = (
        bench.solve("Route", {"Stops": bench.points("corners", places[[0, -1]])}), one_search)
    ends = {"Origins": bench.points("sources", places[sources]), "Destinations": bench.points("targets", places[targets])}
    figures["200 by 200 matrix, to 200 searches"] = bench.solve("ODCostMatrix", ends), 200 * one_search
    incidents = bench.points("incidents", chance.uniform(0, side - 1, (edges // 100, 2)))
    facilities = bench.points("facilities", chance.uniform(0, side - 1, (edges // 1000, 2)))
    figures["Closest facility: the 3 nearest of a facility every thousand edges, for a point every hundred"] = bench.solve(
        "ClosestFacility", {"Incidents": incidents, "Facilities": facilities}, number_of_facilities_to_find=3), None
    figures["Service area over half the grid"] = bench.solve(
        "ServiceArea", {"Facilities": bench.points("middle", [[side // 2, side // 2]])}, cutoffs=side * 0.065), None
    figures["DissolveNetwork, to a copy of the streets"] = bench.dissolve(), copying
    return figures


def chain(bench, edges):
    count = numpy.arange(edges + 1)
    places = numpy.c_[count % 2000, count // 2000]
    places[:, 0] = numpy.where(places[:, 1] % 2, 1999 - places[:, 0], places[:, 0])
    _, copying = bench.build(places, count[:-1], count[1:], numpy.full(edges, 0.125))
    return {"DissolveNetwork of one long chain, to a copy of it": (bench.dissolve(), copying)}


def deliveries(bench, orders, depot):
    """A thousand orders for fifty vans. Orders that no street reaches are left out."""
    with open(bench.folder / "vans.csv", "w") as file:
        print("Name,FromDepot,ToDepot,Capacities,MaxDuration", *(f"Van {i},P0,P0,25,240" for i in range(50)), sep="\n", file=file)
    return bench.tool("SolveVehicleRoutingProblem", orders=orders, depots=depot, routes="vans.csv",
                      network_dataset=bench.network, output_workspace_location="grid.gdb", time_units="Minutes",
                      distance_units="Kilometers", ignore_invalid_order_locations="SKIP")


def grid_deliveries(bench):
    """On the grid of 10,000 edges."""
    orders = bench.points("orders", numpy.random.default_rng(7).uniform(0, 70, (1000, 2)), DeliveryQuantities=1, VisitDuration=4)
    return deliveries(bench, orders, bench.points("depot", [[35, 35]]))


def street_deliveries(bench, streets):
    """On streets of one's own that have the fields of the example town, with orders anywhere in their extent."""
    bench.seconds(bench.program, "copy", streets, "grid.gdb/Transport/Streets")
    bench.tool("CreateNetworkDatasetFromTemplate", network_dataset_template=TEMPLATE, output_feature_dataset="grid.gdb/Transport")
    bench.tool("BuildNetwork", in_network_dataset=bench.network)
    summary = subprocess.run(["ogrinfo", "-ro", "-so", "-al", streets], capture_output=True, text=True, check=True).stdout
    number = r"\(([-\d.]+), ([-\d.]+)\)"
    low_x, low_y, high_x, high_y = map(float, re.search(rf"Extent: {number} - {number}", summary).groups())
    reference = subprocess.run(["gdalsrsinfo", "-o", "wkt1", streets], capture_output=True, text=True, check=True).stdout.strip()
    xy = numpy.random.default_rng(7).uniform([low_x, low_y], [high_x, high_y], (1000, 2))
    orders = bench.coordinates("orders", xy, reference, DeliveryQuantities=1, VisitDuration=4)
    depot = bench.coordinates("depot", [[(low_x + high_x) / 2, (low_y + high_y) / 2]], reference)
    return deliveries(bench, orders, depot)


def parse(arguments=None, prog=None):
    parser = argparse.ArgumentParser(prog=prog, description=__doc__)
    parser.add_argument("program", type=program, help="the trellion executable: a path, or a name on PATH" if prog is None
                        else "given by bench/run, which builds it")
    parser.add_argument("--edges", type=int, nargs="*",
                        help="the sizes of the grids; none for none; by default 10,000 to a million without --peers")
    parser.add_argument("--peers", action="store_true",
                        help="time pgRouting, PostGIS and scipy on the same work, beside the grids only if --edges names some")
    parser.add_argument("--networks", nargs="+", choices=peers.NETWORKS, default=list(peers.NETWORKS),
                        help="those on which --peers compares")
    parser.add_argument("--streets", type=os.path.abspath,
                        help="also plan the deliveries on these streets, which have the fields of the example town")
    options = parser.parse_args(arguments)
    if options.edges is None:
        options.edges = [] if options.peers else [10_000, 100_000, 1_000_000]
    return options


def program(name):
    """A name without a folder is looked for on PATH, as a shell would."""
    if os.sep in name:
        return os.path.abspath(name)
    if found := shutil.which(name):
        return os.path.abspath(found)
    raise argparse.ArgumentTypeError(f"there is no {name} on PATH")


def stop_on(signal_number, frame):
    print(f"Stopped by {signal.Signals(signal_number).name}: the peers' server, if any, was stopped and the temporary "
          "folders removed.", file=sys.stderr)
    raise SystemExit(128 + signal_number)


def main():
    options = parse()
    if not os.access(options.program, os.X_OK):
        raise SystemExit(f"There is no program to run at {options.program}.")
    # A plain kill and a closed terminal end the run as Ctrl-C does, so that the peers' server is stopped and the
    # temporary folders go.
    signal.signal(signal.SIGTERM, stop_on)
    signal.signal(signal.SIGHUP, stop_on)
    load = os.getloadavg()[0]

    table, fleet_seconds = {}, None
    for edges in options.edges:
        peak = 0
        for scenario in grid, chain:
            with tempfile.TemporaryDirectory() as folder:
                bench = Bench(options.program, folder)
                for what, (seconds, yardstick) in scenario(bench, edges).items():
                    table.setdefault(what, []).append(f"{seconds:.2f} s" + (f" ({seconds / yardstick:.2f})" if yardstick else ""))
                if scenario is grid and edges == 10_000:
                    fleet_seconds = grid_deliveries(bench)
                peak = max(peak, bench.peak_megabytes)
        table.setdefault("Peak memory", []).append(f"{peak} MB")

    if table:
        print("| Command, and its ratio |", *(f"{edges:,} edges |" for edges in options.edges))
        print("|---" * (1 + len(options.edges)) + "|")
        for what, cells in table.items():
            print(f"| {what} |", *(f"{cell} |" for cell in cells))
    if fleet_seconds:
        print(f"\nSolveVehicleRoutingProblem plans 1,000 orders for 50 vans in {fleet_seconds:.0f} s.")
    if options.streets:
        with tempfile.TemporaryDirectory() as folder:
            seconds = street_deliveries(Bench(options.program, folder), options.streets)
        print(f"\nOn {pathlib.Path(options.streets).name} it plans 1,000 orders for 50 vans in {seconds:.0f} s.")
    if options.peers:
        rows = []
        with peers.database() as server:
            for network in options.networks:
                with tempfile.TemporaryDirectory() as folder:
                    rows += peers.compare(Bench(options.program, folder), network, server)
        peers.print_table(rows, load)


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        print("Interrupted: the peers' server, if any, was stopped and the temporary folders removed.", file=sys.stderr)
        raise SystemExit(128 + signal.SIGINT)
