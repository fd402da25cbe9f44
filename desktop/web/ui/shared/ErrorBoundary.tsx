// Keeps one failing part from blanking the whole window.
import { Component, type ReactNode } from "react";
import { useLanguage } from "../lang/language";

function FailureText({ className }: { className?: string }) {
  const { t } = useLanguage();
  return (
    <div className={"failure-text" + (className ? " " + className : "")} role="alert">
      {t("app.failure")}
    </div>
  );
}

interface Props {
  children: ReactNode;
  /** Class of the region, kept on the failure text so the layout holds. */
  className?: string;
  /** What the region shows; when it changes, a failed region draws again. */
  resetKey?: string;
}

interface State {
  failed: boolean;
  resetKey: string | undefined;
}

export class ErrorBoundary extends Component<Props, State> {
  state: State = { failed: false, resetKey: this.props.resetKey };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  static getDerivedStateFromProps(props: Props, state: State): Partial<State> | null {
    return props.resetKey === state.resetKey ? null : { failed: false, resetKey: props.resetKey };
  }

  componentDidCatch(error: unknown) {
    console.error(error);
  }

  render() {
    return this.state.failed ? <FailureText className={this.props.className} /> : this.props.children;
  }
}
