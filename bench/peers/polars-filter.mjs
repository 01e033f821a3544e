// node polars-filter.mjs FILE default|stateless|plain|narrow: the search's
// filter written for polars over the UTF-8 copy of the data file, rows out as
// TSV on all cores. The modes are those of duckdb-filter.mjs.
import pl from "nodejs-polars";

const [file, which = "default"] = process.argv.slice(2);
const c = (n) => pl.col(`column_${n}`);
const number = (n) => c(n).cast(pl.Float64, false).fillNull(0);
// The modem speed exactly, or one of the ISDN speeds anywhere in its text,
// a full-width digit or point matching its ASCII form.
const speed = () => c(10).isIn(["28800", "33600", "56000"])
    .or(c(11).fillNull("").str.contains("38[.．]4|57[.．]6|[6６][4４]|[1１][2２][8８]"));
const base = () => c(1).neq(pl.lit("名前")).and(c(18).str.contains("_", true));
const filters = {
    default: () => base().and(speed()).and(number(19).ltEq(9999999)),
    plain: base,
    // Plan types 2 and 3 only with a fixed-rate option; no monthly limit on
    // metered plans, and a plan without fee or period compares the access
    // point's position instead of an amount.
    narrow: () => c(1).neq(pl.lit("名前"))
        .and(c(18).str.contains("03_", true))
        .and(number(4).isIn([2, 3]).not().or(number(19).neq(0)))
        .and(number(4).eq(3).or(pl.when(number(5).neq(0).and(number(6).neq(0)))
            .then(number(5).div(number(6)).round(0).ltEq(2000))
            // The position is at most 2000 when the key starts in the first 2000 characters.
            .otherwise(c(18).str.slice(0, 2002).str.contains("03_", true))))
        .and(speed())
        .and(number(19).ltEq(2000)),
};
filters.stateless = filters.default;
// Every column as text, as the file holds it.
let frame = pl.scanCSV(file, { hasHeader: false, quoteChar: '"', inferSchemaLength: 0 })
    .filter(filters[which]());
if (which === "default" || which === "narrow") {
    // A plan of the provider listed last is dropped when its access points
    // differ from those of that provider's first listed plan: among the
    // rows kept so far, in file order, a run of one name keeps the rows
    // with the run's first access points.
    frame = frame
        .withColumn(c(1).neq(c(1).shift(1)).fillNull(true).cast(pl.UInt32).cumSum().alias("run"))
        .filter(c(18).eq(c(18).first().over("run")))
        .drop("run");
}
frame.collectSync().writeCSV("/dev/stdout", { separator: "\t", includeHeader: false });
