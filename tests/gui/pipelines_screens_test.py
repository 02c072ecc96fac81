"""The Pipelines and Approvals screens in the real window, drawn from a cached control.json
(no link): the grid, the builder's form for every step kind, a run, the schedules and the
approval requests."""
import json
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import gui  # noqa: E402

T = 1765850000000  # a fixed moment, so every cached time reads the same on each run


def step(sid, kind, name, config):
    return {"id": sid, "kind": kind, "name": name, "config": config}


EVERY_KIND = [
    step("k1", "context", "Load the contract", {}),
    step("k2", "validate", "Validate the contract", {"checks": ["contract.frontend", "rules"]}),
    step("k3", "skill", "Run the release skill", {"skill": "release-notes"}),
    step("k4", "browser", "Smoke the shop", {"url": "https://shop.example", "expectStatus": 200}),
    step("k5", "review", "Review the change", {}),
    step("k6", "approval", "Approve production",
         {"action": "Deploy {{name}} to production", "risk": "high", "target": "production"}),
    step("k7", "deliver", "Deliver to production", {"target": "production"}),
    step("k8", "deploy-canary", "Canary in one region", {"region": "eu", "weight": 0.25}),
]


def control(pipelines):
    runs = [
        {"id": "run-1", "projectId": "p1", "pipelineId": "pl-release", "pipelineName": "Release",
         "status": "waiting_approval", "trigger": "manual", "error": "", "createdAt": T - 300000,
         "steps": [
             {"id": "r1", "ordinal": 1, "name": "Load the contract", "kind": "context", "status": "passed",
              "detail": "contract revision 4", "startedAt": T - 300000, "finishedAt": T - 299000},
             {"id": "r2", "ordinal": 2, "name": "Validate the contract", "kind": "validate", "status": "passed",
              "detail": "4 checks passed", "startedAt": T - 299000, "finishedAt": T - 290000},
             {"id": "r3", "ordinal": 3, "name": "Approve production", "kind": "approval",
              "status": "waiting_approval", "detail": "waiting for the owner", "startedAt": T - 290000},
             {"id": "r4", "ordinal": 4, "name": "Deliver to production", "kind": "deliver", "status": "pending",
              "detail": ""}]},
        {"id": "run-0", "projectId": "p1", "pipelineId": "pl-release", "pipelineName": "Release",
         "status": "passed", "trigger": "manual", "error": "", "createdAt": T - 86400000,
         "finishedAt": T - 86340000, "durationMs": 60000, "steps": []},
    ]
    approvals = [
        {"id": "ap1", "projectId": "p1", "runId": "run-1", "target": "production",
         "action": "Deploy Release to production", "risk": "high", "status": "pending", "createdAt": T - 290000},
        {"id": "ap2", "projectId": "p1", "runId": "", "target": "billing", "action": "Rotate the payment keys",
         "risk": "medium", "status": "pending", "createdAt": T - 200000},
        {"id": "ap3", "projectId": "p1", "runId": "", "target": "database", "action": "Drop the old orders table",
         "risk": "high", "status": "pending", "createdAt": T - 100000},
        {"id": "ap4", "projectId": "p1", "runId": "run-0", "target": "production",
         "action": "Deploy Release to production", "risk": "high", "status": "approved",
         "note": "smoke test green", "createdAt": T - 86380000, "decidedAt": T - 86350000, "decidedBy": "owner"},
        {"id": "ap5", "projectId": "p1", "runId": "", "target": "mail", "action": "Send the launch mail",
         "risk": "low", "status": "rejected", "note": "wait for the copy review", "createdAt": T - 50000000,
         "decidedAt": T - 49000000, "decidedBy": "owner"},
    ]
    return {
        "schemaVersion": 1,
        "account": {"linked": False, "name": "Owner", "plan": "free", "projectId": "p1", "projectName": "Shop",
                    "revision": 4, "lastSync": T - 600000},
        "contract": {"summary": "An online shop", "frontend": "React", "database": "Postgres"},
        "pipelines": pipelines,
        "schedules": [
            {"id": "sc1", "projectId": "p1", "pipelineId": "pl-release", "cron": "0 3 * * *",
             "label": "Nightly release", "enabled": True, "nextRun": T + 900000},
            {"id": "sc2", "projectId": "p1", "pipelineId": "pl-qa", "cron": "30 6 * * 1-5",
             "label": "Weekday QA", "enabled": False, "nextRun": T + 3600000, "lastRun": T - 86400000}],
        "runs": runs,
        "approvals": approvals,
        "catalog": {"skills": [{"id": "release-notes", "name": "Release notes", "family": "delivery",
                                "summary": "Writes the notes of a release."}]},
        "updated_at": T - 600000,
    }


THREE = [
    {"id": "pl-release", "name": "Release", "trigger": "manual", "updated_at": T - 1000,
     "steps": [EVERY_KIND[0], EVERY_KIND[1], EVERY_KIND[5], EVERY_KIND[6]]},
    {"id": "pl-qa", "name": "Nightly QA", "trigger": "schedule", "updated_at": T - 2000,
     "steps": [EVERY_KIND[1], EVERY_KIND[3]]},
    {"id": "pl-canary", "name": "Canary", "trigger": "manual", "updated_at": T - 3000, "steps": [EVERY_KIND[7]]},
]


def seeded(pipelines):
    home = tempfile.mkdtemp(prefix="orv-gui-")
    with open(os.path.join(home, "control.json"), "w") as f:
        json.dump(control(pipelines), f)
    return home


class Shots(unittest.TestCase):
    def run_app(self, size, pipelines, screen, steps):
        home = seeded(pipelines)
        try:
            gui.run_window(size, ["--screen", screen], steps, home=home)
        finally:
            shutil.rmtree(home, ignore_errors=True)

    def shot(self, app, name):
        self.assertFalse(gui.uniform(app.screenshot(name)), name)

    def test_screens(self):
        def grid(app):
            self.shot(app, "pipelines_grid_1100")
        self.run_app((1100, 900), THREE, "pipelines", grid)

        def approvals(app):
            self.shot(app, "approvals_pending")
            app.move_to(700, 500)
            app.display.run("xdotool", "click", "--repeat", "20", "--delay", "30", "5")  # scroll down
            app.move_to(1300, 100)
            self.shot(app, "approvals_history")
        self.run_app((1440, 900), THREE, "approvals", approvals)

        def inspect(app):
            app.click(227, 394)  # "Inspect run" on the first request
            app.move_to(1300, 100)
            self.shot(app, "pipelines_run_detail")
        self.run_app((1440, 900), THREE, "approvals", inspect)

        every = [{"id": "pl-every", "name": "Every kind", "trigger": "manual", "steps": EVERY_KIND,
                  "updated_at": T}]

        def builder(app):
            app.click(121, 304)  # "Edit" on the only card
            app.move_to(1300, 100)
            self.shot(app, "builder_open")
            rows = [464, 501, 537, 573, 609, 645, 681, 716]  # the step rows, top to bottom
            names = ["context", "validate", "skill", "browser", "review", "approval", "deliver", "unknown"]
            for y, name in zip(rows, names):
                app.click(100, y)  # select the step: its form opens under the list
                app.move_to(700, 500)
                app.display.run("xdotool", "click", "--repeat", "8", "--delay", "30", "5")  # down to the form
                app.move_to(1300, 100)
                self.shot(app, f"builder_step_{name}")
                app.move_to(700, 500)
                app.display.run("xdotool", "click", "--repeat", "20", "--delay", "30", "4")  # back to the top
        self.run_app((1440, 900), every, "pipelines", builder)


if __name__ == "__main__":
    unittest.main()
