#!/usr/bin/env python3
"""Fills a running local stand-in backend with a large shop, so the program can be tried at that size.

  tools/seed-shop.py --env DIR/.env --email owner@example.com [--rows 100000] [--tables clients,jobs]

The password comes from the environment (SEED_PASSWORD). The user is signed up (or signed in when
the address is taken), its first-run set-up is marked done, and every table gets ROWS rows of a
locksmith's shop: clients with vehicles and properties, jobs on them with payments and history,
stock, invoices for the jobs, expenses and to-dos. Rows go in batches over the REST API, so the
stand-in stamps them as it would a bulk import. The same ROWS and seed give the same shop.
"""
import argparse
import datetime
import json
import os
import random
import sys
import urllib.request
import uuid

ALL_TABLES = ["clients", "vehicles", "properties", "jobs", "inventory", "invoices", "expenses", "todos",
              "job_payments", "client_history", "job_history"]
BATCH = 1000

FIRST = ["Anna", "Jonas", "Lea", "Mehmet", "Sofia", "Lukas", "Elif", "Paul", "Mia", "Noah", "Zoe", "Ben"]
LAST = ["Müller", "Schmidt", "Yilmaz", "Becker", "Hoffmann", "Kaya", "Wagner", "Schulz", "Koch", "Braun"]
STREETS = ["Hauptstraße", "Bahnhofstraße", "Gartenweg", "Lindenallee", "Schillerplatz", "Bergstraße"]
CITIES = ["Berlin", "Hamburg", "München", "Köln", "Leipzig", "Bremen"]
MAKES = [("Volkswagen", ["Golf", "Passat", "Polo"]), ("BMW", ["320d", "X3", "118i"]),
         ("Ford", ["Focus", "Fiesta", "Transit"]), ("Toyota", ["Corolla", "Yaris", "RAV4"])]
JOB_TITLES = ["Lockout", "Spare key cut", "Transponder key programmed", "Lock changed", "Safe opened",
              "Ignition repaired", "Master key system", "Remote key battery"]
STOCK = ["Key blank HU66", "Transponder chip ID48", "Cylinder 30/30", "Remote shell 3 buttons", "Padlock 40 mm"]
EXPENSES = [("Fuel", "fuel"), ("Key blanks", "supplies"), ("Van service", "vehicle"), ("Phone", "utilities")]


def call(url, key, method, path, body, token=None, prefer=None):
    headers = {"apikey": key, "Content-Type": "application/json", "Authorization": f"Bearer {token or key}"}
    if prefer:
        headers["Prefer"] = prefer
    req = urllib.request.Request(url + path, data=json.dumps(body).encode(), headers=headers, method=method)
    with urllib.request.urlopen(req, timeout=600) as answer:
        payload = answer.read()
    return json.loads(payload) if payload else None


def session_for(url, key, email, password):
    try:
        return call(url, key, "POST", "/auth/v1/signup", {"email": email, "password": password})
    except urllib.error.HTTPError:
        return call(url, key, "POST", "/auth/v1/token?grant_type=password", {"email": email, "password": password})


def day(base, offset):
    return (base + datetime.timedelta(days=offset)).strftime("%Y-%m-%d")


def make_rows(table, n, uid, rnd, ids, base):
    """Rows of one table; ids[table] are the ids given out, so later tables can point at them."""
    rows = []
    for i in range(n):
        rid = ids[table][i]
        client = ids["clients"][rnd.randrange(n)]
        name = f"{rnd.choice(FIRST)} {rnd.choice(LAST)} {i}"
        r = {"id": rid, "user_id": uid}
        if table == "clients":
            r.update(name=name, phone=f"+49151{i:07d}", email=f"client{i}@example.com",
                     address=f"{rnd.choice(STREETS)} {i % 200 + 1}", city=rnd.choice(CITIES),
                     total_jobs=i % 7, total_revenue=round(rnd.uniform(0, 5000), 2), record_no=i + 1)
        elif table == "vehicles":
            make, models = rnd.choice(MAKES)
            r.update(make=make, model=rnd.choice(models), year=2005 + i % 20, license_plate=f"B-QW {i}",
                     client_id=client, key_type="transponder", images=[], pdfs=[], record_no=i + 1)
        elif table == "properties":
            r.update(name=f"House {name}", address=f"{rnd.choice(STREETS)} {i % 300 + 1}", city=rnd.choice(CITIES),
                     property_type="residential", client_id=client, units=[], images=[], pdfs=[], record_no=i + 1)
        elif table == "jobs":
            price = round(rnd.uniform(40, 900), 2)
            r.update(title=rnd.choice(JOB_TITLES), status=rnd.choice(["pending", "in_progress", "completed"]),
                     client_id=client, client_name=name, vehicle_id=ids["vehicles"][rnd.randrange(n)], price=price,
                     cost=round(price * 0.3, 2), used_items=[{"id": ids["inventory"][rnd.randrange(n)], "quantity": 1}],
                     scheduled_date=day(base, -(i % 1500)), images=[], pdfs=[], tax_mode="inclusive",
                     record_no=i + 1)
        elif table == "inventory":
            r.update(name=f"{rnd.choice(STOCK)} #{i}", category="keys", sku=f"SKU-{i:06d}", quantity=i % 40,
                     critical_quantity=3, cost_price=round(rnd.uniform(1, 60), 2),
                     price=round(rnd.uniform(5, 120), 2), purchase_basis="net", pos_enabled=i % 3 == 0)
        elif table == "invoices":
            total = round(rnd.uniform(40, 900), 2)
            r.update(invoice_no=f"INV-{i + 1:06d}", job_id=ids["jobs"][i], client_id=client, client_name=name,
                     invoice_date=day(base, -(i % 1500)), due_date=day(base, -(i % 1500) + 14),
                     status=rnd.choice(["draft", "sent", "paid"]), document_type="invoice",
                     line_items=[{"description": rnd.choice(JOB_TITLES), "quantity": 1, "unit_price": total}],
                     subtotal=total, tax_rate=19.0, tax_amount=round(total * 0.19, 2), tax_mode="exclusive",
                     discount=0, discount_type="percent", total=round(total * 1.19, 2), currency_code="EUR",
                     currency_symbol="€")
        elif table == "expenses":
            title, category = rnd.choice(EXPENSES)
            r.update(title=title, category=category, amount=round(rnd.uniform(5, 400), 2),
                     date=day(base, -(i % 1500)), image_urls=[], pdf_urls=[], vendor=rnd.choice(CITIES))
        elif table == "todos":
            r.update(task=f"Call back {name}", notes="", priority=i % 3, is_completed=i % 4 == 0,
                     due_date=day(base, i % 60))
        elif table == "job_payments":
            r.update(job_id=ids["jobs"][i], amount=round(rnd.uniform(40, 900), 2), currency="EUR",
                     method=rnd.choice(["CASH", "CARD"]), status="completed")
        elif table == "client_history":
            r.update(client_id=client, type="updated", note="Phone changed", details={"field": "phone"})
        elif table == "job_history":
            r.update(job_id=ids["jobs"][i], type="status_changed", old_status="pending", new_status="completed")
        rows.append(r)
    return rows


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--env", required=True, help="the stand-in's .env file")
    p.add_argument("--email", required=True)
    p.add_argument("--rows", type=int, default=100000, help="rows per table")
    p.add_argument("--tables", default=",".join(ALL_TABLES))
    p.add_argument("--seed", type=int, default=130)
    a = p.parse_args()
    password = os.environ.get("SEED_PASSWORD")
    if not password:
        sys.exit("seed-shop: set SEED_PASSWORD")
    env = dict(l.strip().split("=", 1) for l in open(a.env) if "=" in l)
    url, key = env["SUPABASE_URL"].rstrip("/"), env["SUPABASE_ANON_KEY"]
    session = session_for(url, key, a.email, password)
    token, uid = session["access_token"], session["user"]["id"]
    now = datetime.datetime.now(datetime.timezone.utc)
    call(url, key, "POST", "/rest/v1/user_settings",
         {"user_id": uid, "onboarding": {"setup": {"done": True}, "_flow": {"offered": True}},
          "updated_at": now.strftime("%Y-%m-%dT%H:%M:%S.%f+00:00")}, token,
         "resolution=merge-duplicates,return=minimal")
    rnd = random.Random(a.seed)
    ids = {t: [str(uuid.UUID(int=rnd.getrandbits(128), version=4)) for _ in range(a.rows)] for t in ALL_TABLES}
    base = now.date()
    for table in [t for t in a.tables.split(",") if t]:
        if table not in ALL_TABLES:
            sys.exit(f"seed-shop: unknown table {table}")
        rows = make_rows(table, a.rows, uid, rnd, ids, base)
        for start in range(0, len(rows), BATCH):
            call(url, key, "POST", "/rest/v1/" + table, rows[start:start + BATCH], token, "return=minimal")
        print(f"seed-shop: {table}: {len(rows)} rows", file=sys.stderr)
    print(uid)


if __name__ == "__main__":
    main()
